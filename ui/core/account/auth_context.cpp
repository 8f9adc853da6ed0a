/*
 * Turns the service's JSON answers into an AuthContext (user, device, session) and a list of
 * DeviceRecord entries, failing with a message that names the first bad field. requiredText and
 * optionalText each read one member and trim it. Both parsers build a table that pairs target
 * pointers with already evaluated results, then copy the values in table order and stop at the
 * first error. No partly filled context or list is returned on failure.
 */
#include "ui/core/account/auth_context.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvik::ui {
namespace {

std::expected<QString, QString> requiredText(const QJsonObject &object, const char *member, const QString &field)
{
    const QJsonValue value = object.value(QLatin1StringView(member));
    // A member that is missing or not a string (a number, null, an object) counts as empty, so it
    // fails the same way as "" or "   ".
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    if (text.isEmpty())
        return std::unexpected(field + QStringLiteral(" must be a non-empty string"));
    return text;
}

std::optional<QString> optionalText(const QJsonObject &object, const char *member)
{
    const QJsonValue value = object.value(QLatin1StringView(member));
    // Blank or non-string values give nullopt rather than an empty string, so callers see either
    // no value or a real text.
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString().trimmed();
}

}  // namespace

std::expected<AuthContext, QString> authContextFromJson(const QJsonValue &answer)
{
    if (!answer.isObject())
        return std::unexpected(QStringLiteral("auth response must be an object"));
    const QJsonObject root = answer.toObject();
    // A missing or non-object user, device or session becomes an empty object, so the error names
    // that object's first field, e.g. "user.id must be a non-empty string".
    const QJsonObject user = root.value(QLatin1StringView("user")).toObject();
    const QJsonObject device = root.value(QLatin1StringView("device")).toObject();
    const QJsonObject session = root.value(QLatin1StringView("session")).toObject();

    AuthContext context;
    const std::pair<QString *, std::expected<QString, QString>> fields[] = {
        {&context.user.id, requiredText(user, "id", QStringLiteral("user.id"))},
        {&context.user.email, requiredText(user, "email", QStringLiteral("user.email"))},
        {&context.device.id, requiredText(device, "id", QStringLiteral("device.id"))},
        {&context.device.name, requiredText(device, "name", QStringLiteral("device.name"))},
        {&context.device.platform, requiredText(device, "platform", QStringLiteral("device.platform"))},
        {&context.session.id, requiredText(session, "id", QStringLiteral("session.id"))},
    };
    // Every requiredText above has already run; this loop only chooses which error wins, the
    // earliest in the table, so a bad user.id is reported before a bad session.id.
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
        return std::unexpected(QStringLiteral("device list response must be an object"));
    const QJsonValue list = answer.toObject().value(QLatin1StringView("devices"));
    if (!list.isArray())
        return std::unexpected(QStringLiteral("devices must be an array"));
    QList<DeviceRecord> devices;
    const QJsonArray items = list.toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Gives errors such as "devices[2].created_at must be a non-empty string"; one bad item
        // rejects the whole list.
        const QString prefix = QStringLiteral("devices[%1]").arg(i);
        if (!items[i].isObject())
            return std::unexpected(prefix + QStringLiteral(" must be an object"));
        const QJsonObject item = items[i].toObject();
        DeviceRecord device;
        const std::pair<QString *, std::expected<QString, QString>> fields[] = {
            {&device.id, requiredText(item, "id", prefix + QStringLiteral(".id"))},
            {&device.name, requiredText(item, "name", prefix + QStringLiteral(".name"))},
            {&device.platform, requiredText(item, "platform", prefix + QStringLiteral(".platform"))},
            {&device.createdAt, requiredText(item, "created_at", prefix + QStringLiteral(".created_at"))},
        };
        for (const auto &[target, value] : fields) {
            if (!value)
                return std::unexpected(value.error());
            *target = *value;
        }
        device.revokedAt = optionalText(item, "revoked_at");
        // Only a JSON boolean true counts; a missing member, the string "true" or the number 1
        // leave current false.
        device.current =
            item.value(QLatin1StringView("current")).isBool() && item.value(QLatin1StringView("current")).toBool();
        devices.append(device);
    }
    return devices;
}

}  // namespace orvik::ui
