/*
 * Sends the three Telegram link requests to the service and turns their answers into structs or
 * failure texts. Each member function goes through call(), which builds the address from the base
 * URL and path, sends the request with the session token, and turns a transport error or an
 * unsuccessful status into text; the matching read function then parses the body. The read
 * functions take a raw body and touch no network, so they can be used on their own. A body that is
 * not a JSON object reads as an empty object, so it fails as a missing field rather than as a
 * parse error.
 */
#include "ui/features/inbox/telegram_client.h"

#include "ui/core/service/service_base_url.h"
#include "ui/core/service/service_request.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace orvik::ui {
namespace {

// Used when ttl_minutes is absent, not a JSON number, or not finite; it equals the struct's own
// default.
constexpr int kDefaultTtlMinutes = 10;
// How much of a refusal's body goes into its text.
constexpr qsizetype kBodyExcerpt = 200;

// Each name begins its failure text, e.g. "Telegram link code failed: HTTP 500".
const QString kCodeOperation = QStringLiteral("Telegram link code");
const QString kStatusOperation = QStringLiteral("Telegram link status");
const QString kUnlinkOperation = QStringLiteral("Telegram unlink");

QJsonObject objectOf(const QByteArray &body)
{
    // So a malformed body fails readTelegramLinkCode on its first required field, reads as not
    // linked in readTelegramLinkStatus, and reads as false in readTelegramUnlink.
    return QJsonDocument::fromJson(body).object();  // empty when the body is not an object
}

// A string field that must be there and not blank, trimmed.
std::expected<QString, QString> required(const QJsonObject &object, const char *field)
{
    // An absent field, a non-string value such as a number or null, and a value of only spaces all
    // end up empty here, because toString yields an empty string for anything that is not a
    // string.
    const QString text = object.value(QLatin1StringView(field)).toString().trimmed();
    if (text.isEmpty())
        return std::unexpected(QString::fromLatin1(field) + QStringLiteral(" must be a non-empty string"));
    return text;
}

// A string field that may be left out; blank counts as left out.
std::optional<QString> optional(const QJsonObject &object, const char *field)
{
    const QString text = object.value(QLatin1StringView(field)).toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The address of `path` on the service.
std::expected<QUrl, QString> endpoint(const QString &backendUrl, const char *path)
{
    // Checked before normalising, so a blank base URL gets this message rather than whatever
    // normaliseServiceBaseUrl would report.
    if (backendUrl.trimmed().isEmpty())
        return std::unexpected(QStringLiteral("backendUrl is required"));
    const auto base = normaliseServiceBaseUrl(backendUrl);
    if (!base)
        return std::unexpected(base.error());
    return QUrl(*base + QLatin1StringView(path));
}

// A successful answer's body, or why there is none. The request is built
// apart from the co_await: g++ 12 destroys brace-initialised temporaries
// inside a co_await expression twice.
QCoro::Task<std::expected<ServiceReply, QString>> call(QNetworkAccessManager &network, QString backendUrl,
                                                       QByteArray method, const char *path, QString sessionToken,
                                                       QString operation)
{
    auto url = endpoint(backendUrl, path);
    if (!url)
        co_return std::unexpected(url.error());
    ServiceRequest request{std::move(method), std::move(*url), std::move(sessionToken), std::nullopt};
    // A transport failure comes back as reply.error() and is passed on unchanged.
    const auto reply = co_await sendServiceRequest(network, std::move(request), operation);
    if (!reply)
        co_return std::unexpected(reply.error());
    // An answer that arrived but did not succeed is turned into text from its status and body.
    if (!reply->succeeded())
        co_return std::unexpected(telegramStatusError(operation, reply->status, reply->body));
    co_return *reply;
}

}  // namespace

QString telegramStatusError(const QString &operation, int status, const QByteArray &body)
{
    QString text = QStringLiteral("%1 failed: HTTP %2").arg(operation).arg(status);
    const QString said = QString::fromUtf8(body).trimmed();
    // A blank body leaves the text ending at the status; a longer one is cut to its first 200
    // UTF-16 characters, e.g. "Telegram unlink failed: HTTP 404 — not found".
    if (!said.isEmpty())
        text += QStringLiteral(" — ") + said.left(kBodyExcerpt);
    return text;
}

std::expected<TelegramLinkCode, QString> readTelegramLinkCode(const QByteArray &body)
{
    const QJsonObject object = objectOf(body);
    TelegramLinkCode result;
    // The fields are checked in order, code first, and the first missing one ends the read with
    // its own error.
    for (const auto &[field, target] : {std::pair{"code", &result.code}, std::pair{"expires_at", &result.expiresAt}}) {
        auto text = required(object, field);
        if (!text)
            return std::unexpected(text.error());
        *target = *text;
    }
    const QJsonValue ttl = object.value(QLatin1StringView("ttl_minutes"));
    // Only a finite JSON number is used, rounded to the nearest whole minute: 7.5 becomes 8 and
    // 7.4 becomes 7.
    if (ttl.isDouble() && std::isfinite(ttl.toDouble()))
        result.ttlMinutes = static_cast<int>(std::lround(ttl.toDouble()));
    else
        result.ttlMinutes = kDefaultTtlMinutes;
    return result;
}

std::expected<TelegramLinkStatus, QString> readTelegramLinkStatus(const QByteArray &body)
{
    const QJsonObject object = objectOf(body);
    TelegramLinkStatus status;
    // Only the JSON literal true counts. A string "true" or the number 1 reads as not linked, and
    // the other fields are then not read.
    status.linked = object.value(QLatin1StringView("linked")) == QJsonValue(true);
    if (!status.linked)
        return status;
    // Once linked is true, linked_at is required, and without it the whole read fails.
    auto linkedAt = required(object, "linked_at");
    if (!linkedAt)
        return std::unexpected(linkedAt.error());
    status.linkedAt = *linkedAt;
    // Optional fields that are absent or blank become nullopt rather than empty strings.
    status.username = optional(object, "tg_username");
    status.lastUsedAt = optional(object, "last_used_at");
    status.privacyAcceptedAt = optional(object, "privacy_accepted_at");
    return status;
}

bool readTelegramUnlink(const QByteArray &body)
{
    // Same rule as linked: only a literal true means a link was removed.
    return objectOf(body).value(QLatin1StringView("was_linked")) == QJsonValue(true);
}

// Only a pointer to the network manager is kept, so the manager must outlive this client and every
// copy of it.
TelegramClient::TelegramClient(QNetworkAccessManager &network, QString backendUrl)
    : network_(&network), backendUrl_(std::move(backendUrl))
{
}

QCoro::Task<std::expected<TelegramLinkCode, QString>> TelegramClient::requestLinkCode(QString sessionToken) const
{
    // An error from call() is passed on as it is; only a successful body is parsed. The other two
    // calls follow the same steps.
    const auto body = co_await call(*network_, backendUrl_, "POST", "/api/telegram/link/code", std::move(sessionToken),
                                    kCodeOperation);
    if (!body)
        co_return std::unexpected(body.error());
    co_return readTelegramLinkCode(body->body);
}

QCoro::Task<std::expected<TelegramLinkStatus, QString>> TelegramClient::linkStatus(QString sessionToken) const
{
    const auto body = co_await call(*network_, backendUrl_, "GET", "/api/telegram/link/status", std::move(sessionToken),
                                    kStatusOperation);
    if (!body)
        co_return std::unexpected(body.error());
    co_return readTelegramLinkStatus(body->body);
}

QCoro::Task<std::expected<bool, QString>> TelegramClient::unlink(QString sessionToken) const
{
    const auto body = co_await call(*network_, backendUrl_, "DELETE", "/api/telegram/link", std::move(sessionToken),
                                    kUnlinkOperation);
    if (!body)
        co_return std::unexpected(body.error());
    co_return readTelegramUnlink(body->body);
}

}  // namespace orvik::ui
