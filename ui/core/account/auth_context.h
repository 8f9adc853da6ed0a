#pragma once
// Who is signed in on this computer: the user, the device and the session,
// and the account's device list, read from the service's answers.

#include <QJsonValue>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace orvik::ui {

struct AuthUser {
    QString id;
    QString email;  // lower-cased

    bool operator==(const AuthUser &) const = default;
};

struct AuthDevice {
    QString id;
    QString name;
    QString platform;

    bool operator==(const AuthDevice &) const = default;
};

struct AuthSessionInfo {
    QString id;
    std::optional<QString> expiresAt;

    bool operator==(const AuthSessionInfo &) const = default;
};

struct AuthContext {
    AuthUser user;
    AuthDevice device;
    AuthSessionInfo session;

    bool operator==(const AuthContext &) const = default;
};

struct DeviceRecord {
    QString id;
    QString name;
    QString platform;
    QString createdAt;
    std::optional<QString> revokedAt;
    bool current = false;

    bool operator==(const DeviceRecord &) const = default;
};

// The members `user`, `device` and `session` of an answer; every text
// trimmed and non-empty, the e-mail lower-cased, `expires_at` kept when it is
// a non-blank text. Fails with "<field> must be a non-empty string".
std::expected<AuthContext, QString> authContextFromJson(const QJsonValue &answer);

// {devices: [...]}; `revoked_at` kept when a non-blank text, `current` true
// only for the boolean true.
std::expected<QList<DeviceRecord>, QString> deviceListFromJson(const QJsonValue &answer);

}  // namespace orvik::ui
