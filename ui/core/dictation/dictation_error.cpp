/*
 * Maps each dictation failure kind to a stable name, the translation keys of its error card, and
 * the single action its button runs. A table ties each variant to a name and a key stem.
 * errorCardTexts uses that stem for the title and the default body, asks errorAction which action
 * applies and actionKey for its label, and adds platform steps only for the microphone card.
 * retryAudioLostError builds a ready-made error that goes through the same path.
 */
#include "ui/core/dictation/dictation_error.h"

#include "ui/core/service/error_text.h"

namespace orvik::ui {
namespace {

// `name` is what errorVariantName returns and errorVariantFromName accepts, and `keyStem` fills
// the translation keys. The two differ only for BackendNotReady, where the name uses a hyphen and
// the stem an underscore.
struct VariantTexts {
    ErrorVariant variant;
    const char *name;
    const char *keyStem;  // error.slip.<stem>_title / _body
};

constexpr VariantTexts kVariants[] = {
    {ErrorVariant::Transcription, "transcription", "transcription"},
    {ErrorVariant::Microphone, "microphone", "microphone"},
    {ErrorVariant::Clipboard, "clipboard", "clipboard"},
    {ErrorVariant::Blocked, "blocked", "blocked"},
    {ErrorVariant::Offline, "offline", "offline"},
    {ErrorVariant::BackendNotReady, "backend-not-ready", "backend_not_ready"},
};

const VariantTexts &textsOf(ErrorVariant variant)
{
    for (const VariantTexts &entry : kVariants) {
        if (entry.variant == variant)
            return entry;
    }
    // A value with no row falls back to the first row and so gets the transcription texts.
    return kVariants[0];
}

// The three retry actions share one "try again" label.
QString actionKey(ErrorAction action)
{
    switch (action) {
    case ErrorAction::CheckReadinessAgain: return QStringLiteral("error.slip.action_check_again");
    case ErrorAction::DictateAgain: return QStringLiteral("error.slip.action_record_again");
    case ErrorAction::OpenSettings: return QStringLiteral("error.slip.action_open_settings");
    case ErrorAction::RetryTranscription:
    case ErrorAction::RetryMicrophone:
    case ErrorAction::RetryKeptAction: break;
    }
    return QStringLiteral("error.slip.action_try_again");
}

// Linux, and any value not listed, gets the generic steps.
QStringList microphoneSteps(HostPlatform platform)
{
    switch (platform) {
    case HostPlatform::Mac:
        return {"error.mic.step_macos_settings", "error.mic.step_macos_toggle", "error.mic.step_try_again"};
    case HostPlatform::Windows:
        return {"error.mic.step_windows_settings", "error.mic.step_windows_toggles", "error.mic.step_windows_allow",
                "error.mic.step_try_again"};
    case HostPlatform::Linux: break;
    }
    return {"error.mic.step_other_settings", "error.mic.step_other_allow", "error.mic.step_try_again"};
}

}  // namespace

QString errorVariantName(ErrorVariant variant)
{
    return QString::fromLatin1(textsOf(variant).name);
}

// The match is case-sensitive against the hyphenated names, so "backend_not_ready" or "Offline"
// gives nullopt.
std::optional<ErrorVariant> errorVariantFromName(const QString &name)
{
    for (const VariantTexts &entry : kVariants) {
        if (name == QLatin1StringView(entry.name))
            return entry.variant;
    }
    return std::nullopt;
}

ErrorAction errorAction(const DictationError &error)
{
    switch (error.variant) {
    case ErrorVariant::Offline: return ErrorAction::CheckReadinessAgain;
    case ErrorVariant::Transcription:
        // Only a transcription error looks at canRetry: with kept audio the button retries it, and
        // without it the button starts a fresh dictation.
        return error.canRetry ? ErrorAction::RetryTranscription : ErrorAction::DictateAgain;
    case ErrorVariant::Microphone: return ErrorAction::RetryMicrophone;
    case ErrorVariant::Clipboard: return ErrorAction::RetryKeptAction;
    case ErrorVariant::Blocked:
    case ErrorVariant::BackendNotReady: break;
    }
    return ErrorAction::OpenSettings;
}

ErrorCardTexts errorCardTexts(const DictationError &error, const i18n::Translator &texts, HostPlatform platform)
{
    const QString stem = QString::fromLatin1(textsOf(error.variant).keyStem);
    ErrorCardTexts card;
    card.title = texts.t(QStringLiteral("error.slip.%1_title").arg(stem));
    // A reason that is blank after trimming counts as absent, so "  " shows the variant's default
    // body.
    card.body = error.reason.trimmed().isEmpty() ? texts.t(QStringLiteral("error.slip.%1_body").arg(stem))
                                                 : shownMessage(error.reason, texts);
    // Whether the body is the default or the reason, it is put into the audio-not-available
    // template at its {reason} placeholder.
    if (error.variant == ErrorVariant::Transcription && !error.canRetry)
        card.body = i18n::fillTemplate(texts.t(QStringLiteral("error.slip.body_audio_not_available")),
                                       QStringLiteral("{reason}"), card.body);
    card.actionLabel = texts.t(actionKey(errorAction(error)));
    if (error.variant == ErrorVariant::Microphone) {
        card.stepsTitle = texts.t(QStringLiteral("error.mic.title"));
        for (const QString &key : microphoneSteps(platform))
            card.steps.append(texts.t(key));
    }
    return card;
}

DictationError retryAudioLostError()
{
    // Because canRetry is false, the button becomes DictateAgain and the body is wrapped in the
    // audio-not-available text.
    return {ErrorVariant::Transcription, i18n::englishText(QStringLiteral("error.reason.audio_lost")), false};
}

}  // namespace orvik::ui
