#include "ui/core/account/auth_context.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvik::ui {

using namespace Qt::StringLiterals;

namespace {

std::expected<QString, QString> requiredText(const QJsonObject &object, const char *member, const QString &field)
{
    const QJsonValue value = object.value(QLatin1StringView(member));
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    if (text.isEmpty())
        return std::unexpected(field + u" must be a non-empty string"_s);
    return text;
}

std::optional<QString> optionalText(const QJsonObject &object, const char *member)
{
    const QJsonValue value = object.value(QLatin1StringView(member));
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString().trimmed();
}

}  // namespace

std::expected<AuthContext, QString> authContextFromJson(const QJsonValue &answer)
{
    if (!answer.isObject())
        return std::unexpected(u"auth response must be an object"_s);
    const QJsonObject root = answer.toObject();
    const QJsonObject user = root.value("user"_L1).toObject();
    const QJsonObject device = root.value("device"_L1).toObject();
    const QJsonObject session = root.value("session"_L1).toObject();

    AuthContext context;
    const std::pair<QString *, std::expected<QString, QString>> fields[] = {
        {&context.user.id, requiredText(user, "id", u"user.id"_s)},
        {&context.user.email, requiredText(user, "email", u"user.email"_s)},
        {&context.device.id, requiredText(device, "id", u"device.id"_s)},
        {&context.device.name, requiredText(device, "name", u"device.name"_s)},
        {&context.device.platform, requiredText(device, "platform", u"device.platform"_s)},
        {&context.session.id, requiredText(session, "id", u"session.id"_s)},
    };
    for (const auto &[target, value] : fields) {
        if (!value)
            return std::unexpected(value.error());
        *target = *value;
    }
    context.user.email = context.user.email.toLower();
    context.session.expiresAt = optionalText(session, "expires_at");
    return context;
}

std::expected<QList<DeviceRecord>, QString> deviceListFromJson(const QJsonValue &answer)
{
    if (!answer.isObject())
        return std::unexpected(u"device list response must be an object"_s);
    const QJsonValue list = answer.toObject().value("devices"_L1);
    if (!list.isArray())
        return std::unexpected(u"devices must be an array"_s);
    QList<DeviceRecord> devices;
    const QJsonArray items = list.toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString prefix = u"devices[%1]"_s.arg(i);
        if (!items[i].isObject())
            return std::unexpected(prefix + u" must be an object"_s);
        const QJsonObject item = items[i].toObject();
        DeviceRecord device;
        const std::pair<QString *, std::expected<QString, QString>> fields[] = {
            {&device.id, requiredText(item, "id", prefix + u".id"_s)},
            {&device.name, requiredText(item, "name", prefix + u".name"_s)},
            {&device.platform, requiredText(item, "platform", prefix + u".platform"_s)},
            {&device.createdAt, requiredText(item, "created_at", prefix + u".created_at"_s)},
        };
        for (const auto &[target, value] : fields) {
            if (!value)
                return std::unexpected(value.error());
            *target = *value;
        }
        device.revokedAt = optionalText(item, "revoked_at");
        device.current = item.value("current"_L1).isBool() && item.value("current"_L1).toBool();
        devices.append(device);
    }
    return devices;
}

}  // namespace orvik::ui
