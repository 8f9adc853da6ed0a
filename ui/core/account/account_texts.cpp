#include "ui/core/account/account_texts.h"

#include <QDateTime>
#include <QLocale>

namespace orvik::ui {

using namespace Qt::StringLiterals;

QString checkEmailMessage(const QString &email)
{
    return u"Check %1 for the link that confirms this PC."_s.arg(email);
}

QString accountInitials(const QString &email)
{
    const QString local = email.section(u'@', 0, 0);
    return local.isEmpty() ? u"?"_s : local.left(2).toUpper();
}

QString deviceDateText(const QString &isoTime)
{
    const QDateTime time = QDateTime::fromString(isoTime.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return u"date unavailable"_s;
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time.toLocalTime().date(), u"MMM d, yyyy"_s);
}

QString deviceLine(const DeviceRecord &device)
{
    QString line = u"Added %1 · %2"_s.arg(deviceDateText(device.createdAt), device.platform);
    if (device.current)
        line += u" · this device"_s;
    if (device.revokedAt)
        line += u" · access revoked"_s;
    return line;
}

QString currentDeviceLine(const AuthContext &context)
{
    return u"%1 · this device · Added date unavailable"_s.arg(context.device.platform);
}

}  // namespace orvik::ui
