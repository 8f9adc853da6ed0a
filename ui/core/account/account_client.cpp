/*
 * Wraps the account endpoints of the dictation service as coroutines that return std::expected.
 * Each public method first trims and checks its own arguments. It then goes through call(), which
 * joins the checked base URL with a path, sends the request, and turns transport failures and
 * statuses outside 200–299 into error text. What comes back is parsed with bodyOf() plus the
 * shared JSON readers, such as readRegistration() for the two outcomes of registration. The client
 * keeps no state between calls beyond the network manager pointer, the base URL and the platform
 * text.
 */
#include "ui/core/account/account_client.h"

#include "ui/core/service/service_base_url.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSysInfo>
#include <QUrl>

namespace orvik::ui {
namespace {

// Returns the trimmed value, or "<field> must be a non-empty string" when nothing but whitespace
// is left, so every caller can forward the error as is.
std::expected<QString, QString> nonEmpty(const QString &value, const QString &field)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(field + QStringLiteral(" must be a non-empty string"));
    return trimmed;
}

// An address with "@" neither first nor last.
bool plausibleEmail(const QString &email)
{
    // A missing "@" gives -1 and a leading one gives 0, so both fail; "a@" fails on the suffix
    // test; "a@b" passes.
    const qsizetype at = email.indexOf(u'@');
    return at > 0 && !email.endsWith(u'@');
}

// Anything but a JSON object, such as an array, a bare value or an unparsable body, becomes a null
// value, which the readers then reject.
QJsonValue bodyOf(const ServiceReply &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue();
}

// The token is parsed first but checked only inside each branch, so a reply lacking both email and
// token reports the email error first.
std::expected<Registration, QString> readRegistration(const QJsonValue &answer)
{
    if (!answer.isObject())
        return std::unexpected(QStringLiteral("login response must be an object"));
    const QJsonObject object = answer.toObject();
    const auto token =
        nonEmpty(object.value(QLatin1StringView("session_token")).toString(), QStringLiteral("session_token"));
    // A pending verification needs only an email and a token; any other status is read as a full
    // signed-in context.
    if (object.value(QLatin1StringView("status")).toString() == QLatin1StringView("verification_required")) {
        const auto email = nonEmpty(object.value(QLatin1StringView("email")).toString(), QStringLiteral("email"));
        if (!email)
            return std::unexpected(email.error());
        if (!token)
            return std::unexpected(token.error());
        // The email is lowercased here as well, matching the lowercased address that
        // registerDevice sends.
        return VerificationRequired{email->toLower(), *token};
    }
    // Context errors take priority over a bad token on the signed-in path.
    auto context = authContextFromJson(answer);
    if (!context)
        return std::unexpected(context.error());
    if (!token)
        return std::unexpected(token.error());
    return SignedIn{std::move(*context), *token};
}

}  // namespace

// The order of the tests matters because "darwin" contains "win": "macos darwin" hits "mac" first
// and gives "mac", while "windows 11 winnt" gives "windows".
QString devicePlatform(const QString &platformText)
{
    const QString text = platformText.toLower();
    if (text.contains(QLatin1StringView("mac")))
        return QStringLiteral("mac");
    if (text.contains(QLatin1StringView("win")))
        return QStringLiteral("windows");
    if (text.contains(QLatin1StringView("linux")))
        return QStringLiteral("linux");
    return QStringLiteral("unknown");
}

QString systemPlatformText()
{
    // Yields e.g. "debian linux"; the product type and the kernel type are joined by one space.
    return QSysInfo::productType() + u' ' + QSysInfo::kernelType();
}

AccountClient::AccountClient(QNetworkAccessManager &network, QString backendUrl, QString platformText)
    : network_(&network), backendUrl_(std::move(backendUrl)), platformText_(std::move(platformText))
{
}

QCoro::Task<std::expected<ServiceReply, QString>>
AccountClient::call(QByteArray method, QString path, QString token, std::optional<QJsonObject> body, QString operation)
{
    // An unusable base URL fails before any request is built, using normaliseServiceBaseUrl's own
    // error text.
    const auto base = normaliseServiceBaseUrl(backendUrl_);
    if (!base)
        co_return std::unexpected(base.error());
    // Built apart from the co_await: g++ 12 destroys brace-initialised
    // temporaries inside a co_await expression twice.
    ServiceRequest request{
        .method = std::move(method), .url = QUrl(*base + path), .token = std::move(token), .body = std::move(body)};
    // `operation` names the request in the error texts, both here and for a bad status.
    auto reply = co_await sendServiceRequest(*network_, std::move(request), operation);
    if (!reply)
        co_return std::unexpected(reply.error());
    // A reply that arrived but did not succeed is turned into a status error, so callers only ever
    // see 2xx bodies.
    if (!reply->succeeded())
        co_return std::unexpected(serviceStatusError(operation, reply->status));
    co_return std::move(*reply);
}

QCoro::Task<std::expected<Registration, QString>> AccountClient::registerDevice(QString email, QString deviceName,
                                                                                QString inviteCode)
{
    const auto address = nonEmpty(email, QStringLiteral("email"));
    if (!address)
        co_return std::unexpected(address.error());
    const QString lowered = address->toLower();
    if (!plausibleEmail(lowered))
        co_return std::unexpected(QStringLiteral("email must be valid"));
    const auto name = nonEmpty(deviceName, QStringLiteral("deviceName"));
    if (!name)
        co_return std::unexpected(name.error());
    QJsonObject body{{QStringLiteral("email"), lowered},
                     {QStringLiteral("device_name"), *name},
                     {QStringLiteral("platform"), devicePlatform(platformText_)}};
    // The invite code is optional; a blank or whitespace-only code leaves the field out of the
    // body rather than sending "".
    if (const QString code = inviteCode.trimmed(); !code.isEmpty())
        body.insert(QStringLiteral("invite_code"), code);

    // Registration carries no session token, so the Authorization value is empty.
    const auto reply = co_await call("POST", QStringLiteral("/api/auth/devices/register"), QString(), std::move(body),
                                     QStringLiteral("Device registration"));
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return readRegistration(bodyOf(*reply));
}

QCoro::Task<std::expected<AuthContext, QString>> AccountClient::verifySession(QString sessionToken)
{
    const auto token = nonEmpty(sessionToken, QStringLiteral("sessionToken"));
    if (!token)
        co_return std::unexpected(token.error());
    const auto reply = co_await call("GET", QStringLiteral("/api/auth/session"), *token, std::nullopt,
                                     QStringLiteral("Session verification"));
    if (!reply)
        co_return std::unexpected(reply.error());
    // An empty or non-object body is reported as its own error, before authContextFromJson is
    // asked to read it.
    const QJsonValue answer = bodyOf(*reply);
    if (!answer.isObject())
        co_return std::unexpected(QStringLiteral("verification response must be an object"));
    co_return authContextFromJson(answer);
}

QCoro::Task<std::expected<QList<DeviceRecord>, QString>> AccountClient::listDevices(QString sessionToken)
{
    const auto token = nonEmpty(sessionToken, QStringLiteral("sessionToken"));
    if (!token)
        co_return std::unexpected(token.error());
    const auto reply =
        co_await call("GET", QStringLiteral("/api/auth/devices"), *token, std::nullopt, QStringLiteral("Device list"));
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return deviceListFromJson(bodyOf(*reply));
}

QCoro::Task<std::expected<void, QString>> AccountClient::revokeSession(QString sessionToken)
{
    const auto token = nonEmpty(sessionToken, QStringLiteral("sessionToken"));
    if (!token)
        co_return std::unexpected(token.error());
    const auto reply = co_await call("POST", QStringLiteral("/api/auth/session/revoke"), *token, std::nullopt,
                                     QStringLiteral("Session revocation"));
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return std::expected<void, QString>();
}

QCoro::Task<std::expected<void, QString>> AccountClient::revokeDevice(QString sessionToken, QString deviceId)
{
    const auto token = nonEmpty(sessionToken, QStringLiteral("sessionToken"));
    if (!token)
        co_return std::unexpected(token.error());
    const auto id = nonEmpty(deviceId, QStringLiteral("deviceId"));
    if (!id)
        co_return std::unexpected(id.error());
    // The id is percent-encoded so that it stays a single path segment: "a/b" becomes
    // "/api/auth/devices/a%2Fb".
    const QString path = QStringLiteral("/api/auth/devices/") + QString::fromLatin1(QUrl::toPercentEncoding(*id));
    const auto reply = co_await call("DELETE", path, *token, std::nullopt, QStringLiteral("Device revocation"));
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return std::expected<void, QString>();
}

// The token is not checked for emptiness here; the service decides. Any failure, whether network
// or status, gives accepted=false with no usage, while any 2xx answer counts as accepted even if
// its body carries no usage.
QCoro::Task<AccountClient::MeAnswer> AccountClient::fetchMe(QString sessionToken)
{
    const auto reply =
        co_await call("GET", QStringLiteral("/api/me"), sessionToken.trimmed(), std::nullopt, QStringLiteral("Usage"));
    if (!reply)
        co_return MeAnswer{};
    co_return MeAnswer{true, accountUsageFromJson(bodyOf(*reply))};
}

}  // namespace orvik::ui
