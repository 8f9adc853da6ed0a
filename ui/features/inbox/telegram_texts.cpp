/*
 * Formats service text for the Telegram panel: an ISO time with optional milliseconds becomes a
 * short date and time, and a message is trimmed so that it ends in one full stop.
 */
#include "ui/features/inbox/telegram_texts.h"

#include <QDateTime>

namespace orvik::ui {

QString telegramTime(const QString &serviceTime, const QLocale &locale, const QTimeZone &zone)
{
    // Surrounding whitespace is trimmed before parsing, but when parsing fails the untrimmed
    // original is what comes back.
    const QDateTime time = QDateTime::fromString(serviceTime.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return serviceTime;
    return locale.toString(zone.isValid() ? time.toTimeZone(zone) : time.toLocalTime(), QLocale::ShortFormat);
}

QString asOneSentence(const QString &text)
{
    QString sentence = text.trimmed();
    // Example: "Failed!?" loses both marks and becomes "Failed.".
    while (sentence.endsWith(u'.') || sentence.endsWith(u'!') || sentence.endsWith(u'?'))
        sentence.chop(1);
    return sentence + u'.';
}

}  // namespace orvik::ui
