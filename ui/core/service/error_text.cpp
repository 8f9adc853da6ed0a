#include "ui/core/service/error_text.h"

#include "ui/core/service/http_error.h"

#include <QRegularExpression>

#include <optional>

namespace orvik::ui {
namespace {

// "(" and three digits, then a blank, ")" or the end: "Transcription failed (413 Payload Too Large)".
std::optional<int> statusIn(const QString &message)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\(([0-9]{3})(?=[ )]|$))"));
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString textForStatus(int status, bool transcription)
{
    if (status == 429)
        return QStringLiteral("Usage limit reached. Please wait and try again.");
    if (status == 401 || status == 403)
        return QStringLiteral("Sign in again, then retry.");
    if (status == 413)
        return QStringLiteral("Audio upload is too large. Try a shorter recording.");
    if (status == 422)
        return transcription ? QStringLiteral("Recording could not be processed. Try again.")
                             : QStringLiteral("Request could not be processed.");
    if (status >= 500)
        return transcription ? QStringLiteral("Transcription service is unavailable. Please try again.")
                             : QStringLiteral("Service is unavailable. Please try again.");
    return transcription ? QStringLiteral("Transcription failed. Please try again.")
                         : QStringLiteral("Request failed. Please try again.");
}

QString textForKind(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Transcription: return QStringLiteral("Transcription failed. Please try again.");
    case ErrorKind::Transformation: return QStringLiteral("Transformation failed. Please try again.");
    case ErrorKind::Auth: return QStringLiteral("Authentication failed. Please try again.");
    case ErrorKind::Settings: return QStringLiteral("Settings request failed. Please try again.");
    case ErrorKind::Microphone:
    case ErrorKind::Generic: break;
    }
    return QStringLiteral("Something went wrong. Please try again.");
}

QString replaceLeading(const QString &text, const QString &from, const QString &to)
{
    return text.startsWith(from) ? to + text.mid(from.size()) : text;
}

}  // namespace

QString errorText(const UiError &error, ErrorKind kind)
{
    if (kind == ErrorKind::Microphone) {
        if (error.name == QLatin1StringView("NotAllowedError") || error.name == QLatin1StringView("SecurityError"))
            return QStringLiteral("Microphone permission was denied. Enable microphone access and try again.");
        if (error.name == QLatin1StringView("NotFoundError"))
            return QStringLiteral("No microphone was found. Connect a microphone and try again.");
        return QStringLiteral("Could not access the microphone. Check permissions and try again.");
    }
    if (const auto status = statusIn(error.message))
        return textForStatus(*status, kind == ErrorKind::Transcription);
    if (httpErrorEnglishMessages().contains(error.message))
        return error.message;
    return textForKind(kind);
}

QString rewordForDictation(const QString &reason)
{
    QString text = reason;
    text.replace(QLatin1StringView("Transcription service"), QLatin1StringView("Dictation service"));
    text.replace(QLatin1StringView("Transcription failed"), QLatin1StringView("Dictation failed"));
    text.replace(QLatin1StringView("Recording could not"), QLatin1StringView("Dictation could not"));
    text.replace(QLatin1StringView("shorter recording"), QLatin1StringView("shorter dictation"));
    return text;
}

QString rewordForRewrite(const QString &reason)
{
    QString text = reason;
    text.replace(QLatin1StringView("Transformation"), QLatin1StringView("Rewrite"));
    text.replace(QLatin1StringView("transformation"), QLatin1StringView("rewrite"));
    text = replaceLeading(text, QStringLiteral("Request failed."), QStringLiteral("Rewrite failed."));
    text = replaceLeading(text, QStringLiteral("Request could not be processed."),
                          QStringLiteral("Rewrite could not be processed."));
    return text;
}

}  // namespace orvik::ui
