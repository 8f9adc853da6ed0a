#include "ui/core/account/account_client.h"

#include "ui/core/service/service_base_url.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSysInfo>
#include <QUrl>

namespace orvik::ui {

using namespace Qt::StringLiterals;

namespace {

std::expected<QString, QString> nonEmpty(const QString &value, const QString &field)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(field + u" must be a non-empty string"_s);
    return trimmed;
}

// An address with "@" neither first nor last.
bool plausibleEmail(const QString &email)
{
    const qsizetype at = email.indexOf(u'@');
    return at > 0 && !email.endsWith(u'@');
}

QJsonValue bodyOf(const ServiceReply &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue();
}

std::expected<Registration, QString> readRegistration(const QJsonValue &answer)
{
    if (!answer.isObject())
        return std::unexpected(u"login response must be an object"_s);
    const QJsonObject object = answer.toObject();
    const auto token = nonEmpty(object.value("session_token"_L1).toString(), u"session_token"_s);
    if (object.value("status"_L1).toString() == "verification_required"_L1) {
        const auto email = nonEmpty(object.value("email"_L1).toString(), u"email"_s);
        if (!email)
            return std::unexpected(email.error());
        if (!token)
            return std::unexpected(token.error());
        return VerificationRequired{email->toLower(), *token};
    }
    auto context = authContextFromJson(answer);
    if (!context)
        return std::unexpected(context.error());
    if (!token)
        return std::unexpected(token.error());
    return SignedIn{std::move(*context), *token};
}

}  // namespace

QString devicePlatform(const QString &platformText)
{
    const QString text = platformText.toLower();
    if (text.contains("mac"_L1))
        return u"mac"_s;
    if (text.contains("win"_L1))
        return u"windows"_s;
    if (text.contains("linux"_L1))
        return u"linux"_s;
    return u"unknown"_s;
}

QString systemPlatformText()
{
    return QSysInfo::productType() + u' ' + QSysInfo::kernelType();
}

AccountClient::AccountClient(QNetworkAccessManager &network, QString backendUrl, QString platformText)
    : network_(&network), backendUrl_(std::move(backendUrl)), platformText_(std::move(platformText))
{
}

QCoro::Task<std::expected<ServiceReply, QString>>
AccountClient::call(QByteArray method, QString path, QString token, std::optional<QJsonObject> body, QString operation)
{
    const auto base = normaliseServiceBaseUrl(backendUrl_);
    if (!base)
        co_return std::unexpected(base.error());
    // Built apart from the co_await: g++ 12 destroys brace-initialised
    // temporaries inside a co_await expression twice.
    ServiceRequest request{
        .method = std::move(method), .url = QUrl(*base + path), .token = std::move(token), .body = std::move(body)};
    auto reply = co_await sendServiceRequest(*network_, std::move(request), operation);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (!reply->succeeded())
        co_return std::unexpected(serviceStatusError(operation, reply->status));
    co_return std::move(*reply);
}

QCoro::Task<std::expected<Registration, QString>> AccountClient::registerDevice(QString email, QString deviceName,
                                                                                QString inviteCode)
{
    const auto address = nonEmpty(email, u"email"_s);
    if (!address)
        co_return std::unexpected(address.error());
    const QString lowered = address->toLower();
    if (!plausibleEmail(lowered))
        co_return std::unexpected(u"email must be valid"_s);
    const auto name = nonEmpty(deviceName, u"deviceName"_s);
    if (!name)
        co_return std::unexpected(name.error());
    QJsonObject body{{u"email"_s, lowered}, {u"device_name"_s, *name}, {u"platform"_s, devicePlatform(platformText_)}};
    if (const QString code = inviteCode.trimmed(); !code.isEmpty())
        body.insert(u"invite_code"_s, code);

    const auto reply =
        co_await call("POST", u"/api/auth/devices/register"_s, QString(), std::move(body), u"Device registration"_s);
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return readRegistration(bodyOf(*reply));
}

QCoro::Task<std::expected<AuthContext, QString>> AccountClient::verifySession(QString sessionToken)
{
    const auto token = nonEmpty(sessionToken, u"sessionToken"_s);
    if (!token)
        co_return std::unexpected(token.error());
    const auto reply = co_await call("GET", u"/api/auth/session"_s, *token, std::nullopt, u"Session verification"_s);
    if (!reply)
        co_return std::unexpected(reply.error());
    const QJsonValue answer = bodyOf(*reply);
    if (!answer.isObject())
        co_return std::unexpected(u"verification response must be an object"_s);
    co_return authContextFromJson(answer);
}

QCoro::Task<std::expected<QList<DeviceRecord>, QString>> AccountClient::listDevices(QString sessionToken)
{
    const auto token = nonEmpty(sessionToken, u"sessionToken"_s);
    if (!token)
        co_return std::unexpected(token.error());
    const auto reply = co_await call("GET", u"/api/auth/devices"_s, *token, std::nullopt, u"Device list"_s);
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return deviceListFromJson(bodyOf(*reply));
}

QCoro::Task<std::expected<void, QString>> AccountClient::revokeSession(QString sessionToken)
{
    const auto token = nonEmpty(sessionToken, u"sessionToken"_s);
    if (!token)
        co_return std::unexpected(token.error());
    const auto reply =
        co_await call("POST", u"/api/auth/session/revoke"_s, *token, std::nullopt, u"Session revocation"_s);
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return std::expected<void, QString>();
}

QCoro::Task<std::expected<void, QString>> AccountClient::revokeDevice(QString sessionToken, QString deviceId)
{
    const auto token = nonEmpty(sessionToken, u"sessionToken"_s);
    if (!token)
        co_return std::unexpected(token.error());
    const auto id = nonEmpty(deviceId, u"deviceId"_s);
    if (!id)
        co_return std::unexpected(id.error());
    const QString path = u"/api/auth/devices/"_s + QString::fromLatin1(QUrl::toPercentEncoding(*id));
    const auto reply = co_await call("DELETE", path, *token, std::nullopt, u"Device revocation"_s);
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return std::expected<void, QString>();
}

QCoro::Task<AccountClient::MeAnswer> AccountClient::fetchMe(QString sessionToken)
{
    const auto reply = co_await call("GET", u"/api/me"_s, sessionToken.trimmed(), std::nullopt, u"Usage"_s);
    if (!reply)
        co_return MeAnswer{};
    co_return MeAnswer{true, accountUsageFromJson(bodyOf(*reply))};
}

}  // namespace orvik::ui
