#pragma once
// The account endpoints of the dictation service: device registration,
// session check and revocation, the device list and the usage figures.

#include "ui/core/account/account_usage.h"
#include "ui/core/account/auth_context.h"
#include "ui/core/service/service_request.h"

#include <QCoroTask>
#include <QString>

#include <expected>
#include <variant>

class QNetworkAccessManager;

namespace orvik::ui {

// The device was signed in at once.
struct SignedIn {
    AuthContext context;
    QString sessionToken;
};

// The service e-mailed a link; the token works once it has been opened.
struct VerificationRequired {
    QString email;
    QString sessionToken;
};

using Registration = std::variant<SignedIn, VerificationRequired>;

// "mac", "windows", "linux" or "unknown" for a platform text.
QString devicePlatform(const QString &platformText);
// The platform text of this system ("macos darwin", "debian linux", ...).
QString systemPlatformText();

// Copyable: a running call keeps its own copy, so the caller may replace the
// client (a new base URL) meanwhile.
class AccountClient {
public:
    AccountClient(QNetworkAccessManager &network, QString backendUrl, QString platformText = systemPlatformText());

    QCoro::Task<std::expected<Registration, QString>> registerDevice(QString email, QString deviceName,
                                                                     QString inviteCode);
    QCoro::Task<std::expected<AuthContext, QString>> verifySession(QString sessionToken);
    QCoro::Task<std::expected<QList<DeviceRecord>, QString>> listDevices(QString sessionToken);
    QCoro::Task<std::expected<void, QString>> revokeSession(QString sessionToken);
    QCoro::Task<std::expected<void, QString>> revokeDevice(QString sessionToken, QString deviceId);

    // GET /api/me: whether the service accepted the token at all, and the
    // usage when the answer carries it.
    struct MeAnswer {
        bool accepted = false;
        std::optional<AccountUsage> usage;
    };
    QCoro::Task<MeAnswer> fetchMe(QString sessionToken);

    const QString &backendUrl() const { return backendUrl_; }

private:
    // Checks the base URL, sends, and fails on statuses outside 200–299.
    QCoro::Task<std::expected<ServiceReply, QString>> call(QByteArray method, QString path, QString token,
                                                           std::optional<QJsonObject> body, QString operation);

    QNetworkAccessManager *network_;
    QString backendUrl_;
    QString platformText_;
};

}  // namespace orvik::ui
