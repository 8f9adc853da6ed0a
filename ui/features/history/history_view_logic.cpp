/*
 * Pure helpers behind the History view: search folding, the language chips, date groups, each
 * row's meta line, which panel the view shows and the status and clear texts. None keeps state;
 * clock readings arrive as `now` and words come from the translator's keys, so each result follows
 * from the arguments alone. historyDayOf sorts items for groupByDay; historyRelativeTime and
 * historyAbsoluteTime fill historyRowMeta, which historyMetaLine joins; historyViewState picks the
 * panel from facts the view gathers.
 */
#include "ui/features/history/history_view_logic.h"

#include "ui/core/card/card_texts.h"
#include "ui/features/history/privacy_receipts.h"

#include <array>

namespace orvik::ui {
namespace {

// Ages under this get relative words; older ones get a short month and day.
constexpr qint64 kWeekSeconds = 7 * 86400;
const QString kDefaultHotkey = QStringLiteral("Alt+Space");

QString t(const i18n::Translator &texts, const char *key)
{
    return texts.t(QString::fromLatin1(key));
}

// Whether the locale writes the day before the month in its long dates
// (the weekday's "dddd" and quoted words aside).
bool dayBeforeMonth(const QLocale &locale)
{
    // Scans runs of equal letters: for "dddd, d MMMM yyyy" the run "dddd" (4) is skipped and the
    // lone "d" returns true; for "dddd, MMMM d, yyyy" the "M" comes first and returns false. A
    // format with neither gives false, so "MMM d".
    const QString format = locale.dateFormat(QLocale::LongFormat);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        // An odd-length run of quotes flips the quoted state; a run of two is a literal quote mark
        // and leaves it as it was.
        if (c == u'\'')
            quoted = quoted != (run % 2 == 1);  // '' is a quote mark, not a quote
        else if (!quoted && c == u'M')
            return false;
        else if (!quoted && c == u'd' && run <= 2)
            return true;
        i += run;
    }
    return false;
}

// The month's short name and the day, in the order the locale writes them
// ("Dec 3", "3 дек.").
QString shortMonthDay(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, dayBeforeMonth(locale) ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
}

}  // namespace

QLocale interfaceLocale(const i18n::Translator &texts)
{
    return QLocale(texts.locale());
}

// ---- search

QString searchFolded(const QString &text, const QLocale &locale)
{
    // Lower-casing may decompose (a dotted capital I outside Turkish becomes
    // i and a combining dot), so the result is composed again.
    return locale.toLower(text.normalized(QString::NormalizationForm_C)).normalized(QString::NormalizationForm_C);
}

// The query is trimmed and folded once here, so a query of only spaces leaves an empty needle.
HistorySearch::HistorySearch(const QString &query, const QLocale &locale)
    : locale_(locale), needle_(searchFolded(query.trimmed(), locale))
{
}

// ---- language filter

QStringList historyFilterLanguages()
{
    // This order is the order of the chips after "All".
    return {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("de"),
            QStringLiteral("he"), QStringLiteral("ru"), QStringLiteral("zh"), QStringLiteral("ja")};
}

QString historyLanguageOf(const HistoryItem &item)
{
    // Trimmed and lower-cased, so " FR " and "fr" count as the same language.
    return item.language.trimmed().toLower();
}

bool matchesLanguage(const HistoryItem &item, const QString &code)
{
    // An empty code is the "All" chip and matches every item.
    return code.isEmpty() || historyLanguageOf(item) == code;
}

QList<LanguageChip> languageChips(const QList<HistoryItem> &items, const i18n::Translator &texts)
{
    const QStringList codes = historyFilterLanguages();
    // Only the listed codes are counted: for items "en", "EN" and "auto" the chips read "EN 2" and
    // every other "… 0", and "auto" adds to none.
    QList<int> counts(codes.size(), 0);
    for (const HistoryItem &item : items) {
        const qsizetype at = codes.indexOf(historyLanguageOf(item));
        if (at >= 0)
            ++counts[at];
    }
    // The first chip has an empty code and no count.
    QList<LanguageChip> chips{{QString(), t(texts, "history.filter.all")}};
    for (qsizetype i = 0; i < codes.size(); ++i)
        chips.append({codes[i], codes[i].toUpper() + u' ' + QString::number(counts[i])});
    return chips;
}

// ---- date groups

HistoryDay historyDayOf(const QString &createdAt, const QDateTime &now)
{
    const auto time = readIsoTime(createdAt);
    if (!time)
        return HistoryDay::Older;
    // Calendar days in local time, not 24-hour spans: 23:50 yesterday seen at 00:10 today is one
    // day, so Yesterday.
    const qint64 days = time->toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days <= 0)
        return HistoryDay::Today;  // a clock a little ahead of this one's still means today
    if (days == 1)
        return HistoryDay::Yesterday;
    // Two to six days back.
    if (days < 7)
        return HistoryDay::ThisWeek;
    return HistoryDay::Older;
}

QString historyDayTitle(HistoryDay day, const i18n::Translator &texts)
{
    switch (day) {
    case HistoryDay::Today: return t(texts, "history.date.today");
    case HistoryDay::Yesterday: return t(texts, "history.date.yesterday");
    case HistoryDay::ThisWeek: return t(texts, "history.date.this_week");
    case HistoryDay::Older: break;
    }
    return t(texts, "history.date.older");
}

QList<HistoryDayGroup> groupByDay(const QList<HistoryItem> &items, const QDateTime &now,
                                  const std::function<bool(const HistoryItem &)> &keep)
{
    // The loop indexes this array by HistoryDay's value, so these entries must stay in the enum's
    // order.
    std::array<HistoryDayGroup, 4> groups{
        {{HistoryDay::Today, {}}, {HistoryDay::Yesterday, {}}, {HistoryDay::ThisWeek, {}}, {HistoryDay::Older, {}}}};
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Groups hold indices into `items`, not copies; an empty `keep` keeps every item.
        if (!keep || keep(items[i]))
            groups[static_cast<std::size_t>(historyDayOf(items[i].createdAt, now))].items.append(i);
    }
    QList<HistoryDayGroup> shown;
    for (const HistoryDayGroup &group : groups) {
        // Empty groups are dropped, so no heading is shown for them.
        if (!group.items.isEmpty())
            shown.append(group);
    }
    return shown;
}

// ---- a row's meta line

QString historyRelativeTime(const QString &createdAt, const QDateTime &now, const i18n::Translator &texts)
{
    const auto time = readIsoTime(createdAt);
    // An unreadable time is shown as the raw text.
    if (!time)
        return createdAt;
    // A time ahead of `now` gives a negative span and so also gets relative words.
    if (time->secsTo(now) < kWeekSeconds)
        return *relativeTimeAgo(createdAt, now, texts, TimeWords::History);
    return shortMonthDay(time->toLocalTime().date(), interfaceLocale(texts));
}

QString historyAbsoluteTime(const QString &createdAt, const i18n::Translator &texts)
{
    const auto time = readIsoTime(createdAt);
    // No hint at all when the time cannot be read.
    if (!time)
        return QString();
    const QDateTime local = time->toLocalTime();
    return shortMonthDay(local.date(), interfaceLocale(texts)) + QStringLiteral(", ") +
           local.time().toString(QStringLiteral("HH:mm"));
}

HistoryRowMeta historyRowMeta(const HistoryItem &item, const QDateTime &now, const i18n::Translator &texts)
{
    const QString language = historyLanguageOf(item);
    // "auto" gets no language label; any other code is shown upper-cased.
    return {.words = wordCount(item.text),
            .time = historyRelativeTime(item.createdAt, now, texts),
            .timeHint = historyAbsoluteTime(item.createdAt, texts),
            .language = language == QLatin1StringView("auto") ? QString() : language.toUpper(),
            .mode = modeLabel(item.mode, texts)};
}

QString historyMetaLine(const HistoryRowMeta &meta, const i18n::Translator &texts)
{
    // The word count always leads and the mode always ends, e.g. "12 words · 5m ago · EN · mode".
    QStringList parts{texts.plural(QStringLiteral("history.meta.words"), meta.words)};
    if (!meta.time.isEmpty())
        parts << meta.time;
    if (!meta.language.isEmpty())
        parts << meta.language;
    parts << meta.mode;
    return parts.join(QStringLiteral(" · "));
}

// ---- what the view shows

HistoryViewState historyViewState(const HistoryViewFacts &facts)
{
    // The order of the checks decides: Off wins over all, and Loading only while nothing is
    // loaded, so a refresh keeps the rows already shown.
    if (!facts.storeHistory)
        return HistoryViewState::Off;
    if (facts.busy && facts.loaded == 0)
        return HistoryViewState::Loading;
    if (facts.matching > 0)
        return HistoryViewState::List;
    // With nothing loaded there is nothing to miss: the empty states say why.
    if (facts.filtering && facts.loaded > 0)
        return HistoryViewState::NoMatch;
    if (!facts.signedIn)
        return HistoryViewState::SignedOut;
    return HistoryViewState::Empty;
}

QString noMatchText(bool hasOlder, const i18n::Translator &texts)
{
    // With older pages still on the service, the text says only the loaded ones had no match.
    return hasOlder ? t(texts, "history.search.no_loaded_matches") : t(texts, "history.search.no_matches");
}

QString emptyHistoryText(const QString &hotkey, const i18n::Translator &texts)
{
    // A blank or all-space hotkey falls back to Alt+Space.
    const QString key = hotkey.trimmed().isEmpty() ? kDefaultHotkey : hotkey.trimmed();
    return i18n::fillTemplate(t(texts, "history.empty.press"), QStringLiteral("{hotkey}"), texts.embedded(key));
}

// ---- status line and clearing

QString historyStatusText(HistoryStatus status, int clearedCount, const i18n::Translator &texts)
{
    switch (status) {
    case HistoryStatus::None: return QString();
    case HistoryStatus::Refreshing: return t(texts, "history.status.refreshing");
    case HistoryStatus::LoadingOlder: return t(texts, "history.status.loading_older");
    case HistoryStatus::Deleting: return t(texts, "history.status.deleting");
    case HistoryStatus::Deleted: return t(texts, "history.status.deleted");
    case HistoryStatus::Clearing: return t(texts, "history.status.clearing");
    case HistoryStatus::Cleared: return texts.plural(QStringLiteral("history.status.cleared"), clearedCount);
    case HistoryStatus::LoadFailed: return t(texts, "history.status.load_failed");
    case HistoryStatus::DeleteFailed: return t(texts, "history.status.delete_failed");
    case HistoryStatus::ClearFailed: return t(texts, "history.status.clear_failed");
    }
    // Reached only for a value outside the enum.
    return QString();
}

QString clearButtonText(bool confirming, bool clearing, const i18n::Translator &texts)
{
    if (clearing)
        return t(texts, "history.clear.busy");
    return t(texts, confirming ? "history.clear.confirm" : "history.clear.button");
}

QString clearExplanation(qsizetype loaded, bool hasOlder, const i18n::Translator &texts)
{
    // While older pages are not loaded the total is unknown, so no count is given.
    if (hasOlder)
        return t(texts, "history.clear.explain_all");
    return texts.plural(QStringLiteral("history.clear.explain"), loaded);
}

}  // namespace orvik::ui
