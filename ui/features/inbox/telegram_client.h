#pragma once
// The three calls of the Telegram link: a one-time code to send to the bot,
// whether the account is linked (and since when), and unlinking. The texts
// of their failures are for the log; the panel shows its own.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <expected>
#include <optional>

class QNetworkAccessManager;

namespace orvik::ui {

struct TelegramLinkCode {
    QString code;
    QString expiresAt;  // as the service wrote it
    int ttlMinutes = 10;

    bool operator==(const TelegramLinkCode &) const = default;
};

struct TelegramLinkStatus {
    bool linked = false;
    // The rest only when linked; times as the service wrote them.
    std::optional<QString> username;  // without "@"
    QString linkedAt;
    std::optional<QString> lastUsedAt;
    std::optional<QString> privacyAcceptedAt;

    bool operator==(const TelegramLinkStatus &) const = default;
};

class TelegramClient {
public:
    TelegramClient(QNetworkAccessManager &network, QString backendUrl);

    const QString &backendUrl() const { return backendUrl_; }
    void setBackendUrl(QString backendUrl) { backendUrl_ = std::move(backendUrl); }

    // POST /api/telegram/link/code
    QCoro::Task<std::expected<TelegramLinkCode, QString>> requestLinkCode(QString sessionToken) const;
    // GET /api/telegram/link/status
    QCoro::Task<std::expected<TelegramLinkStatus, QString>> linkStatus(QString sessionToken) const;
    // DELETE /api/telegram/link; whether there was a link to remove.
    QCoro::Task<std::expected<bool, QString>> unlink(QString sessionToken) const;

private:
    QNetworkAccessManager *network_;
    QString backendUrl_;
};

// The answers' bodies read by the rules above, or the first fault in them.
std::expected<TelegramLinkCode, QString> readTelegramLinkCode(const QByteArray &body);
std::expected<TelegramLinkStatus, QString> readTelegramLinkStatus(const QByteArray &body);
bool readTelegramUnlink(const QByteArray &body);

// "<operation> failed: HTTP <status>", then " — " and the start of the body
// when there is one.
QString telegramStatusError(const QString &operation, int status, const QByteArray &body);

}  // namespace orvik::ui
