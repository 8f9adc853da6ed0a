/*
 * Turns a failure into a reason kept in English: microphone failures by the platform's error name,
 * everything else first by a three-digit status found in the message, then by an exact match with
 * one of the HTTP table's English messages, then by the kind of operation. The two rewording
 * functions swap fixed English phrases inside a reason, so they only take effect on English text.
 * shownMessage hands an English message to the translator together with the key groups it may
 * belong to.
 */
#include "ui/core/service/error_text.h"

#include "ui/core/service/http_error.h"

#include <QRegularExpression>

#include <optional>

namespace orvik::ui {
namespace {

// The reasons are kept and compared in English; shownMessage() words them
// in the interface language when they are shown.
QString reason(const char *name)
{
    // The key is "error.reason." followed by the name, so reason("generic") asks for
    // error.reason.generic.
    return i18n::englishText(QStringLiteral("error.reason.") + QLatin1StringView(name));
}

// "(" and three digits, then a blank, ")" or the end: "Transcription failed (413 Payload Too Large)".
std::optional<int> statusIn(const QString &message)
{
    // The lookahead needs a blank, ")" or the end after the digits: "(413 Payload" and "(503)"
    // match, but "(4130" does not.
    static const QRegularExpression pattern(QStringLiteral(R"(\(([0-9]{3})(?=[ )]|$))"));
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    // The capture is exactly three digits, so toInt always succeeds here.
    return match.captured(1).toInt();
}

// Checked in order, so 429, 401/403, 413 and 422 each get their own reason, and any status of 500
// or more counts as an unavailable service: 502 during a transcription gives
// transcription_service_unavailable. Every other number, including 404 or 200, falls to the plain
// "failed" reason.
QString textForStatus(int status, bool transcription)
{
    if (status == 429)
        return reason("usage_limit");
    if (status == 401 || status == 403)
        return reason("sign_in_again");
    if (status == 413)
        return reason("upload_too_large");
    if (status == 422)
        return transcription ? reason("recording_unprocessable") : reason("request_unprocessable");
    if (status >= 500)
        return transcription ? reason("transcription_service_unavailable") : reason("service_unavailable");
    return transcription ? reason("transcription_failed") : reason("request_failed");
}

// Microphone shares the generic reason, though errorText has already answered microphone failures
// before it gets here.
QString textForKind(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Transcription: return reason("transcription_failed");
    case ErrorKind::Transformation: return reason("transformation_failed");
    case ErrorKind::Auth: return reason("auth_failed");
    case ErrorKind::Settings: return reason("settings_failed");
    case ErrorKind::Microphone:
    case ErrorKind::Generic: break;
    }
    return reason("generic");
}

// Only a match at the very start is replaced; the same words later in the text are left as they
// are.
QString replaceLeading(const QString &text, const QString &from, const QString &to)
{
    return text.startsWith(from) ? to + text.mid(from.size()) : text;
}

}  // namespace

QString errorText(const UiError &error, ErrorKind kind)
{
    // Microphone failures are decided by the error name alone; their message is never read.
    if (kind == ErrorKind::Microphone) {
        if (error.name == QLatin1StringView("NotAllowedError") || error.name == QLatin1StringView("SecurityError"))
            return reason("microphone_denied");
        if (error.name == QLatin1StringView("NotFoundError"))
            return reason("microphone_missing");
        return reason("microphone_unavailable");
    }
    // A status in the message wins over the table check below, even when the message is itself a
    // table message.
    if (const auto status = statusIn(error.message))
        return textForStatus(*status, kind == ErrorKind::Transcription);
    // The comparison is exact and case-sensitive; a matching message is returned unchanged.
    if (httpErrorEnglishMessages().contains(error.message))
        return error.message;
    return textForKind(kind);
}

QString rewordForDictation(const QString &reason)
{
    QString text = reason;
    // Each replace is case-sensitive and changes every occurrence.
    text.replace(QLatin1StringView("Transcription service"), QLatin1StringView("Dictation service"));
    text.replace(QLatin1StringView("Transcription failed"), QLatin1StringView("Dictation failed"));
    text.replace(QLatin1StringView("Recording could not"), QLatin1StringView("Dictation could not"));
    text.replace(QLatin1StringView("shorter recording"), QLatin1StringView("shorter dictation"));
    return text;
}

QString rewordForRewrite(const QString &reason)
{
    QString text = reason;
    // Both capitalisations are listed because replace is case-sensitive.
    text.replace(QLatin1StringView("Transformation"), QLatin1StringView("Rewrite"));
    text.replace(QLatin1StringView("transformation"), QLatin1StringView("rewrite"));
    text = replaceLeading(text, QStringLiteral("Request failed."), QStringLiteral("Rewrite failed."));
    text = replaceLeading(text, QStringLiteral("Request could not be processed."),
                          QStringLiteral("Rewrite could not be processed."));
    return text;
}

QString shownMessage(const QString &message, const i18n::Translator &texts)
{
    // One key group for each kind of message the header names: error reasons, statuses, account
    // messages and hotkey refusals.
    static const QStringList groups{QStringLiteral("error."), QStringLiteral("status."),
                                    QStringLiteral("account.message."), QStringLiteral("settings.hotkey.error.")};
    return texts.fromEnglish(message, groups);
}

}  // namespace orvik::ui
