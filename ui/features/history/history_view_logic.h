#pragma once
// What the History view shows, worked out apart from its widgets: which
// loaded dictations match the search and the language filter, the date
// groups they fall in, each row's meta line, the language chips, which
// state the view is in, and the texts of the status line and the clear
// button.

#include "ui/features/history/history_item.h"
#include "ui/features/history/history_list.h"
#include "ui/i18n/translator.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvik::ui {

// The locale of the interface language, for case and dates.
QLocale interfaceLocale(const i18n::Translator &texts);

// ---- search

// The form a text is searched in: NFC, lower-cased the way `locale` does it
// (a Turkish dotted capital I lowers to i, a Russian Ё to ё).
QString searchFolded(const QString &text, const QLocale &locale);

// One query, folded once, against many texts.
class HistorySearch {
public:
    HistorySearch() = default;
    HistorySearch(const QString &query, const QLocale &locale);

    // A query of anything but spaces.
    bool active() const { return !needle_.isEmpty(); }
    // `folded` is the text as searchFolded gave it.
    bool matchesFolded(const QString &folded) const { return needle_.isEmpty() || folded.contains(needle_); }
    bool matches(const QString &text) const { return matchesFolded(searchFolded(text, locale_)); }

private:
    QLocale locale_;
    QString needle_;
};

// ---- language filter

// The languages the filter offers, in its order, after "All".
QStringList historyFilterLanguages();

// The language an item counts under: its code, trimmed and lower-cased.
QString historyLanguageOf(const HistoryItem &item);

// Whether the item shows under the filter `code` (empty for "All"). An item
// in "auto" or a language outside the filter's list shows only under "All".
bool matchesLanguage(const HistoryItem &item, const QString &code);

struct LanguageChip {
    QString code;   // empty for "All"
    QString label;  // "All", "EN 3"

    bool operator==(const LanguageChip &) const = default;
};

// "All", then each language of the filter as its upper-case code and how
// many of the loaded items are in it.
QList<LanguageChip> languageChips(const QList<HistoryItem> &items, const i18n::Translator &texts);

// ---- date groups

enum class HistoryDay { Today, Yesterday, ThisWeek, Older };

// The group of a dictation made at `createdAt`, by calendar days in local
// time between its day and the day of `now`: 0 today, 1 yesterday, 2 to 6
// this week; anything earlier, or a time that cannot be read, is older.
HistoryDay historyDayOf(const QString &createdAt, const QDateTime &now);

QString historyDayTitle(HistoryDay day, const i18n::Translator &texts);

struct HistoryDayGroup {
    HistoryDay day;
    QList<qsizetype> items;  // indexes into the loaded items, in their order

    bool operator==(const HistoryDayGroup &) const = default;
};

// The loaded items that `keep` lets through (all without it), in their date
// groups: groups in order from today to older, none empty.
QList<HistoryDayGroup> groupByDay(const QList<HistoryItem> &items, const QDateTime &now,
                                  const std::function<bool(const HistoryItem &)> &keep = {});

// ---- a row's meta line

// "just now", "5m ago", "3h ago", "2d ago"; a week or more ago, the
// locale's short month and day ("Dec 3"). A time that cannot be read is
// shown as stored.
QString historyRelativeTime(const QString &createdAt, const QDateTime &now, const i18n::Translator &texts);

// The locale's short month and day, a comma and the 24-hour time ("Dec 3,
// 14:05") in local time; empty when the time cannot be read.
QString historyAbsoluteTime(const QString &createdAt, const i18n::Translator &texts);

struct HistoryRowMeta {
    int words = 0;
    QString time;      // historyRelativeTime
    QString timeHint;  // historyAbsoluteTime
    QString language;  // the upper-case code; empty for "auto" or none
    QString mode;      // "Exact", "Clean", "Translate", or "—"

    bool operator==(const HistoryRowMeta &) const = default;
};

HistoryRowMeta historyRowMeta(const HistoryItem &item, const QDateTime &now, const i18n::Translator &texts);

// "12 words · 5m ago · EN · Clean".
QString historyMetaLine(const HistoryRowMeta &meta, const i18n::Translator &texts);

// ---- what the view shows

enum class HistoryViewState {
    Off,        // History is off
    Loading,    // the first page is on its way and nothing is loaded
    List,       // matching dictations
    NoMatch,    // a search or a language filter leaves none of the loaded ones
    SignedOut,  // nobody to show History for
    Empty,      // nothing saved yet
};

struct HistoryViewFacts {
    bool storeHistory = false;
    bool busy = false;
    bool signedIn = false;
    bool filtering = false;  // a search or a language other than "All"
    qsizetype loaded = 0;
    qsizetype matching = 0;
};

// The first that holds of: off, loading, matches, no match, signed out,
// empty.
HistoryViewState historyViewState(const HistoryViewFacts &facts);

// The no-match message: older pages are still unsearched while a cursor
// remains.
QString noMatchText(bool hasOlder, const i18n::Translator &texts);

// "No dictations yet. Press <hotkey> and speak — they'll appear here."
// (Alt+Space for a blank hotkey).
QString emptyHistoryText(const QString &hotkey, const i18n::Translator &texts);

// ---- status line and clearing

// The line under the list; empty for HistoryStatus::None.
QString historyStatusText(HistoryStatus status, int clearedCount, const i18n::Translator &texts);

// "Clear all history", "Confirm clear all" while confirming, "Clearing..."
// while a clear runs.
QString clearButtonText(bool confirming, bool clearing, const i18n::Translator &texts);

// What confirming deletes: every saved dictation while older pages remain
// on the service, else the loaded ones by number.
QString clearExplanation(qsizetype loaded, bool hasOlder, const i18n::Translator &texts);

}  // namespace orvik::ui
