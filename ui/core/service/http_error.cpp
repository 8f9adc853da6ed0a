/*
 * Words a failed service status for the user. Statuses in the table have their own message key and
 * a fixed retry flag; any other status gets a generic client or server template filled in with the
 * action and the number. The English messages of the table statuses are built once from the same
 * table.
 */
#include "ui/core/service/http_error.h"

namespace orvik::ui {
namespace {

struct KnownStatus {
    int status;
    bool retryable;
};

// Only 429 and the listed 5xx statuses are worth retrying.
constexpr KnownStatus kKnownStatuses[] = {
    {401, false}, {403, false}, {413, false}, {422, false}, {429, true}, {500, true}, {502, true}, {503, true},
};

// For example, 413 gives the key error.http.413.
QString keyOf(int status)
{
    return QStringLiteral("error.http.%1").arg(status);
}

}  // namespace

HttpError httpError(int status, const QString &action, const i18n::Translator &texts)
{
    for (const KnownStatus &known : kKnownStatuses) {
        if (known.status == status)
            return {status, texts.t(keyOf(status)), known.retryable};
    }
    // Anything outside 400–499 is treated as a server failure, including 0 or 200: 404 gives the
    // 4xx text and no retry, 504 the 5xx text and a retry.
    const bool clientError = status >= 400 && status <= 499;
    QString message =
        texts.t(clientError ? QStringLiteral("error.http.unknown_4xx") : QStringLiteral("error.http.unknown_5xx"));
    message = i18n::fillTemplate(message, QStringLiteral("{action}"), action);
    message = i18n::fillTemplate(message, QStringLiteral("{status}"), QString::number(status));
    return {status, message, !clientError};
}

const QStringList &httpErrorEnglishMessages()
{
    // Built on first use and kept; always English, whatever the interface language.
    static const QStringList messages = [] {
        const i18n::Translator english(QStringLiteral("en"));
        QStringList list;
        for (const KnownStatus &known : kKnownStatuses)
            list.append(english.t(keyOf(known.status)));
        return list;
    }();
    return messages;
}

}  // namespace orvik::ui
