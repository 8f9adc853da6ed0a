/*
 * Sends one request to the dictation service and returns its status, body and headers, or a
 * failure text. The request gets a transfer timeout, an optional bearer token, extra headers and
 * either a JSON body or a raw body. A status outside 2xx is still returned as a reply for the
 * caller to read. Only a missing HTTP answer, or a success whose body was cut off, becomes an
 * error.
 */
#include "ui/core/service/service_request.h"

#include "ui/core/service/whole_reply.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace orvik::ui {
namespace {

// A call that hangs must not keep its flow busy for ever.
constexpr int kServiceTimeoutMs = 30'000;

}  // namespace

QCoro::Task<std::expected<ServiceReply, QString>> sendServiceRequest(QNetworkAccessManager &network,
                                                                     ServiceRequest request, QString operation)
{
    QNetworkRequest http(request.url);
    http.setTransferTimeout(kServiceTimeoutMs);
    const QString token = request.token.trimmed();
    // A blank token sends no Authorization header at all.
    if (!token.isEmpty())
        http.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // These are set after the bearer header, and setRawHeader replaces an existing header, so an
    // "Authorization" entry here wins over the token.
    for (const auto &[name, value] : request.headers)
        http.setRawHeader(name, value);
    QByteArray payload;
    // When both bodies are set, the JSON body is sent and rawBody is ignored.
    if (request.body) {
        http.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        payload = QJsonDocument(*request.body).toJson(QJsonDocument::Compact);
    } else if (request.rawBody) {
        http.setRawHeader("Content-Type", request.rawBody->contentType);
        payload = request.rawBody->bytes;
    }
    // The method is sent as a custom verb, so any method name works; with neither body set, the
    // payload is empty.
    QNetworkReply *reply = network.sendCustomRequest(http, request.method, payload);
    co_await reply;
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return std::unexpected(operation + QStringLiteral(" failed: ") + reply->errorString());
    // A non-2xx status is returned here as a reply rather than as an error, and its body is not
    // checked for completeness.
    ServiceReply answer{status.toInt(), reply->readAll(), reply->rawHeaderPairs()};
    // A success whose body broke off or stalled after its headers is no
    // answer, even when what arrived reads as a whole one.
    if (answer.succeeded())
        if (const auto cutOff = replyCutOff(*reply, answer.body.size()))
            co_return std::unexpected(operation + QStringLiteral(" failed: ") + *cutOff);
    co_return answer;
}

// The first header whose name matches in any case wins; an absent header gives an empty array.
QByteArray ServiceReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString serviceStatusError(const QString &operation, int status)
{
    return QStringLiteral("%1 failed (%2)").arg(operation).arg(status);
}

}  // namespace orvik::ui
