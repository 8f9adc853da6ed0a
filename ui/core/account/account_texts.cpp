#include "ui/core/account/account_texts.h"

#include <QDateTime>
#include <QLocale>

namespace orvik::ui {
QString checkEmailMessage(const QString &email)
{
    return QStringLiteral("Check %1 for the link that confirms this PC.").arg(email);
}

QString accountInitials(const QString &email)
{
    const QString local = email.section(u'@', 0, 0);
    return local.isEmpty() ? QStringLiteral("?") : local.left(2).toUpper();
}

QString deviceDateText(const QString &isoTime)
{
    const QDateTime time = QDateTime::fromString(isoTime.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return QStringLiteral("date unavailable");
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

QString deviceLine(const DeviceRecord &device)
{
    QString line = QStringLiteral("Added %1 · %2").arg(deviceDateText(device.createdAt), device.platform);
    if (device.current)
        line += QStringLiteral(" · this device");
    if (device.revokedAt)
        line += QStringLiteral(" · access revoked");
    return line;
}

QString currentDeviceLine(const AuthContext &context)
{
    return QStringLiteral("%1 · this device · Added date unavailable").arg(context.device.platform);
}

}  // namespace orvik::ui
