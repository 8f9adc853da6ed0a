#include "ui/core/service/whole_reply.h"

#include "ui/i18n/translator.h"

#include <QNetworkReply>

namespace orvik::ui {

std::optional<QString> replyCutOff(const QNetworkReply &reply, qsizetype received)
{
    if (reply.error() != QNetworkReply::NoError)
        return reply.errorString();
    // An encoded body is counted before Qt decodes it, and a HEAD answer
    // announces a body it never sends: neither can be held against the length.
    if (!reply.rawHeader("Content-Encoding").isEmpty() || reply.operation() == QNetworkAccessManager::HeadOperation ||
        reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "HEAD")
        return std::nullopt;
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != received)
        return i18n::englishText(QStringLiteral("error.reason.connection_closed"));
    return std::nullopt;
}

}  // namespace orvik::ui
