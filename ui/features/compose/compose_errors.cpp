/*
 * Turns dictation and compose failures into the text that Compose shows. A message is reworded
 * first and then tested against ordered rules: a permission refusal, no captured audio, a failed
 * dictation, or words that already advise the user. If none matches, a fallback text key is used.
 * composeRecordingErrorText first runs transcription and microphone failures through the app's
 * shared error wording; composeFailureText handles failures of the compose step itself.
 */
#include "ui/features/compose/compose_errors.h"

#include "ui/core/audio/microphone.h"
#include "ui/core/dictation/dictation_error.h"
#include "ui/core/service/error_text.h"

#include <QRegularExpression>

namespace orvik::ui {
namespace {

bool isPermissionRefusal(const QString &text)
{
    // Case-insensitive, so "Permission was denied" and "Microphone access blocked" both match.
    static const QRegularExpression pattern(
        QStringLiteral(R"(NotAllowedError|permission (was )?denied|microphone access (blocked|denied))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

// Words that already tell the user what to do next.
bool advisesTheUser(const QString &text)
{
    // "try" and "again" match as whole words at most 80 characters apart, across line breaks too,
    // as in "try that again".
    static const QRegularExpression pattern(
        QStringLiteral(R"(\btry\b.{0,80}\bagain\b|wait and try|sign in|log in|shorter dictation|check your|)"
                       R"(enable microphone|connect a microphone)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(text).hasMatch();
}

QString reworded(const QString &message)
{
    // Trimmed first, then passed through rewordForDictation, and then the two record phrases are
    // turned into dictate phrases.
    QString text = rewordForDictation(message.trimmed());
    text.replace(QLatin1StringView("Could not record goal"), QLatin1StringView("Could not dictate the goal"));
    text.replace(QLatin1StringView("Could not record content"), QLatin1StringView("Could not dictate the content"));
    return text;
}

QString microphoneBlockedText(const i18n::Translator &texts, HostPlatform platform)
{
    const ErrorCardTexts card = errorCardTexts({.variant = ErrorVariant::Microphone}, texts, platform);
    // With no steps only the title is returned; otherwise the title, ". " and the first step.
    return card.steps.isEmpty() ? card.stepsTitle : card.stepsTitle + QStringLiteral(". ") + card.steps.first();
}

// The first rule that matches words the text; `fallbackKey` when none does.
QString composeErrorText(const QString &message, const QString &fallbackKey, const i18n::Translator &texts,
                         HostPlatform platform)
{
    const QString text = reworded(message);
    if (isPermissionRefusal(text))
        return microphoneBlockedText(texts, platform);
    if (text.contains(QLatin1StringView("no audio captured"), Qt::CaseInsensitive))
        return texts.t(QStringLiteral("compose.error.no_audio"));
    if (text.contains(QLatin1StringView("could not dictate"), Qt::CaseInsensitive)) {
        // A period is added only when the text has no closing mark: "Could not dictate the goal"
        // becomes "Could not dictate the goal." and a text ending in "!" stays as it is.
        const bool closed = text.endsWith(u'.') || text.endsWith(u'!') || text.endsWith(u'?');
        return i18n::fillTemplate(texts.t(QStringLiteral("compose.error.try_again")), QStringLiteral("{message}"),
                                  shownMessage(closed ? text : text + u'.', texts));
    }
    // The reasons are sorted by their English words and shown in the
    // interface language.
    if (advisesTheUser(text))
        return shownMessage(text, texts);
    return texts.t(fallbackKey);
}

}  // namespace

QString composeRecordingErrorText(const ComposeRecordingFailure &failure, ComposeTarget target,
                                  const i18n::Translator &texts, HostPlatform platform)
{
    using Kind = ComposeRecordingFailure::Kind;
    QString message = failure.message.trimmed();
    // Transcription failures always go through errorText, even when their message is empty.
    if (failure.kind == Kind::Transcription) {
        // The upload's error is a bare text: worded as a dictation's would be.
        message = errorText({.name = {}, .message = message}, ErrorKind::Transcription);
    } else if (message.isEmpty()) {
        return texts.t(target == ComposeTarget::Goal ? QStringLiteral("compose.error.could_not_dictate_goal")
                                                     : QStringLiteral("compose.error.could_not_dictate_content"));
    } else if (failure.kind == Kind::Microphone && !isPermissionRefusal(message)) {
        // The platform's own text names no remedy; the app's microphone texts do.
        message = errorText({.name = microphoneErrorName(message), .message = message}, ErrorKind::Microphone);
    }
    return composeErrorText(message, QStringLiteral("compose.error.dictation_fallback"), texts, platform);
}

QString composeFailureText(const QString &message, const i18n::Translator &texts, HostPlatform platform)
{
    // A message made only of whitespace counts as empty.
    if (message.trimmed().isEmpty())
        return texts.t(QStringLiteral("compose.error.compose_failed"));
    return composeErrorText(message, QStringLiteral("compose.error.compose_fallback"), texts, platform);
}

}  // namespace orvik::ui
