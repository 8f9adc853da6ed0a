#pragma once
// What the privacy receipts show of the loaded History: one receipt per
// recent dictation (when, in which language, how many words), and the
// privacy report a user pastes to support.

#include "ui/features/history/history_item.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace orvik::ui {

// How many of the newest dictations get a receipt.
inline constexpr qsizetype kPrivacyReceiptLimit = 10;
// How long the service keeps a dictation saved in History.
inline constexpr int kHistoryRetentionDays = 14;

struct PrivacyReceipt {
    QString time;      // "12/16/26 21:05", or "—" when the time cannot be read
    QString language;  // "auto" or the upper-case code
    int words = 0;

    bool operator==(const PrivacyReceipt &) const = default;
};

// The trimmed text split on runs of whitespace; 0 for blank text.
int wordCount(const QString &text);

// "auto" as it is, any other code upper-cased ("en" → "EN", "pt-br" → "PT-BR").
QString receiptLanguageTag(const QString &language);

// The locale's short date and the 24-hour time with two-digit hours, in
// `zone` (an invalid zone reads as this computer's local time); "—" when
// `createdAt` is not an ISO 8601 time.
QString receiptTime(const QString &createdAt, const QLocale &locale, const QTimeZone &zone = QTimeZone());

// Receipts for the newest of `items` (given newest first), at most
// kPrivacyReceiptLimit.
QList<PrivacyReceipt> privacyReceipts(const QList<HistoryItem> &items, const QLocale &locale,
                                      const QTimeZone &zone = QTimeZone());

struct PrivacyReportFacts {
    qsizetype loaded = 0;   // History items loaded in the window
    bool hasOlder = false;  // the service has older pages not loaded yet
    bool storeHistory = false;
};

// The five lines of the report, in English whatever the interface language
// (support reads it), dated `date`.
QString privacyReport(const PrivacyReportFacts &facts, const QDate &date);

}  // namespace orvik::ui
