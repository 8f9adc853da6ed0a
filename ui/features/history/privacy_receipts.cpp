/*
 * Turns loaded History items into privacy receipts and a plain-text report. privacyReceipts maps
 * up to kPrivacyReceiptLimit items through receiptTime, receiptLanguageTag and wordCount.
 * privacyReport builds its lines from counts and flags alone, never from item contents.
 */
#include "ui/features/history/privacy_receipts.h"

#include <QDateTime>
#include <QStringList>

namespace orvik::ui {

int wordCount(const QString &text)
{
    // simplified() trims and folds every run of whitespace to one space.
    const QString words = text.simplified();
    // Words are the spaces plus one: "  hello   world \n" simplifies to "hello world", which has
    // one space and so two words.
    return words.isEmpty() ? 0 : static_cast<int>(words.count(u' ') + 1);
}

QString receiptLanguageTag(const QString &language)
{
    const QString code = language.trimmed();
    // Blank text or any casing of "auto" gives "auto"; " en " gives "EN".
    if (code.isEmpty() || code.compare(QLatin1StringView("auto"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("auto");
    return code.toUpper();
}

QString receiptTime(const QString &createdAt, const QLocale &locale, const QTimeZone &zone)
{
    const QDateTime time = QDateTime::fromString(createdAt.trimmed(), Qt::ISODateWithMs);
    // Text that is not ISO 8601, with or without milliseconds, parses to an invalid time.
    if (!time.isValid())
        return QStringLiteral("—");
    const QDateTime shown = zone.isValid() ? time.toTimeZone(zone) : time.toLocalTime();
    return locale.toString(shown.date(), QLocale::ShortFormat) + u' ' + shown.time().toString(QStringLiteral("HH:mm"));
}

QList<PrivacyReceipt> privacyReceipts(const QList<HistoryItem> &items, const QLocale &locale, const QTimeZone &zone)
{
    QList<PrivacyReceipt> receipts;
    // first() needs a count no larger than the list. With 3 items all 3 get receipts; with 25,
    // only the first 10 do.
    for (const HistoryItem &item : items.first(std::min(items.size(), kPrivacyReceiptLimit)))
        receipts.append(
            {receiptTime(item.createdAt, locale, zone), receiptLanguageTag(item.language), wordCount(item.text)});
    return receipts;
}

QString privacyReport(const PrivacyReportFacts &facts, const QDate &date)
{
    QString count = QString::number(facts.loaded);
    // 50 loaded items with older pages still on the service read "50+ (more available)".
    if (facts.hasOlder)
        count += QStringLiteral("+ (more available)");
    // A fixed US English locale keeps the month name in English whatever the system or interface
    // language.
    const QString day = QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMMM d, yyyy"));
    const QString retention = facts.storeHistory
                                  ? QStringLiteral("Server retention: %1 days (History on)").arg(kHistoryRetentionDays)
                                  : QStringLiteral("Server retention: 0 seconds");
    return QStringList{
        QStringLiteral("Orvik privacy report · ") + day,
        QStringLiteral("Total dictations loaded: ") + count,
        QStringLiteral("Audio stored: 0 bytes"),
        QStringLiteral("Dictations shown in report: ") + count,
        retention,
    }
        .join(u'\n');
}

}  // namespace orvik::ui
