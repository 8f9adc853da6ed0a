/*
 * Builds the account's display strings from translated templates, filling placeholders such as
 * {email}, {date} and {platform}. Device lines combine a formatted creation date, the platform
 * text and status suffixes.
 */
#include "ui/core/account/account_texts.h"

#include <QDateTime>
#include <QLocale>

namespace orvik::ui {
QString checkEmailMessage(const QString &email)
{
    return i18n::fillTemplate(i18n::englishText(QStringLiteral("account.message.check_email")),
                              QStringLiteral("{email}"), email);
}

// Example: "jo.smith@host" gives "JO", "q@host" gives "Q", "@host" gives "?"; a string without '@'
// is used whole.
QString accountInitials(const QString &email)
{
    const QString local = email.section(u'@', 0, 0);
    return local.isEmpty() ? QStringLiteral("?") : local.left(2).toUpper();
}

QString deviceDateText(const QString &isoTime, const i18n::Translator &texts)
{
    // Text that is blank or not ISO-8601 with optional milliseconds gives the "date unavailable"
    // text.
    const QDateTime time = QDateTime::fromString(isoTime.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return texts.t(QStringLiteral("settings.account.date_unavailable"));
    const QDate date = time.toLocalTime().date();
    // English uses the US month-first pattern; every other locale is day-first with its own month
    // names.
    if (texts.locale() == QLatin1StringView("en"))
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMM d, yyyy"));
    // Hebrew and Russian name the month in their own words.
    return QLocale(texts.locale()).toString(date, QStringLiteral("d MMM yyyy"));
}

QString deviceLine(const DeviceRecord &device, const i18n::Translator &texts)
{
    QString line = i18n::fillTemplate(texts.t(QStringLiteral("settings.account.device_added")),
                                      QStringLiteral("{date}"), deviceDateText(device.createdAt, texts));
    // The date is filled in before the platform; both suffixes are appended when the device is
    // current and revoked.
    line = i18n::fillTemplate(line, QStringLiteral("{platform}"), texts.embedded(device.platform));
    if (device.current)
        line += texts.t(QStringLiteral("settings.account.this_device"));
    if (device.revokedAt)
        line += texts.t(QStringLiteral("settings.account.access_revoked"));
    return line;
}

QString currentDeviceLine(const AuthContext &context, const i18n::Translator &texts)
{
    const QString line = i18n::fillTemplate(texts.t(QStringLiteral("settings.account.current_device_alone")),
                                            QStringLiteral("{platform}"), texts.embedded(context.device.platform));
    // The date slot always takes the "date unavailable" text, since an AuthContext carries no
    // creation date here.
    return i18n::fillTemplate(line, QStringLiteral("{date}"),
                              texts.t(QStringLiteral("settings.account.date_unavailable")));
}

}  // namespace orvik::ui
