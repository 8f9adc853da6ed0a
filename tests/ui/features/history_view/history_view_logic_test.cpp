// What the History view works out before it draws anything: search, the
// language chips, the date groups, the meta line, which state it is in and
// the texts of the status line and the clear button.

#include "tests/support/qt_printers.h"
#include "ui/features/history/history_view_logic.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace orvik::ui;

namespace {

// One English translator, shared by every test in this file.
const i18n::Translator en(QStringLiteral("en"));

// The id is set to the text so that items can be told apart by their text. An empty createdAt
// reads as the Older day group.
HistoryItem item(const QString &text, const QString &language = QStringLiteral("en"),
                 const QString &createdAt = QString(), const QString &mode = QStringLiteral("clean"))
{
    return {.id = text, .text = text, .mode = mode, .language = language, .createdAt = createdAt};
}

// A local wall-clock time as the service writes it (UTC, with a Z).
QString iso(const QDateTime &local)
{
    // A UTC QDateTime written with ISODateWithMs ends in "Z", matching the service's format.
    return local.toUTC().toString(Qt::ISODateWithMs);
}

TEST(HistorySearch, ComposedAndCaseFoldedInTheInterfaceLocale)
{
    const QLocale english(QStringLiteral("en"));
    const QLocale turkish(QStringLiteral("tr"));
    const QLocale russian(QStringLiteral("ru"));
    struct Case {
        const char *what;
        QString query;
        QString text;
        QLocale locale;
        bool matches;
    };
    const Case cases[] = {
        {"capitals with a precomposed accent find a combining one", QStringLiteral("CAFÉ"),
         QStringLiteral("cafe\u0301 au lait"), english, true},
        {"and the other way round", QStringLiteral("cafe\u0301"), QStringLiteral("Un CAFÉ noir"), english, true},
        {"an accent is not ignored", QStringLiteral("cafe"), QStringLiteral("café"), english, false},
        {"the query is trimmed", QStringLiteral("  milk "), QStringLiteral("Buy milk and bread"), english, true},
        {"a blank query matches all", QStringLiteral("   "), QStringLiteral("anything"), english, true},
        {"Turkish capital I lowers to dotless ı", QStringLiteral("ISTANBUL"), QStringLiteral("ıstanbul'da"), turkish,
         true},
        {"so it misses the dotted i in Turkish", QStringLiteral("ISTANBUL"), QStringLiteral("istanbul"), turkish,
         false},
        {"Turkish dotted capital İ lowers to i", QStringLiteral("İZMİR"), QStringLiteral("izmir"), turkish, true},
        {"English capital I lowers to i", QStringLiteral("ISTANBUL"), QStringLiteral("istanbul"), english, true},
        {"Russian capitals with Ё", QStringLiteral("ЁЛКА"), QStringLiteral("новогодняя ёлка"), russian, true},
        {"Russian mixed case", QStringLiteral("пРиВеТ"), QStringLiteral("ПРИВЕТ, мир"), russian, true},
        {"a word that is not there", QStringLiteral("tea"), QStringLiteral("coffee"), english, false},
    };
    // Each case is checked three ways: matches() on the raw text, matchesFolded() on text folded
    // ahead of time by searchFolded(), and active(). The two match results must agree, and
    // active() is true only for a query that is non-empty after trimming.
    for (const Case &c : cases) {
        const HistorySearch search(c.query, c.locale);
        EXPECT_EQ(search.matches(c.text), c.matches) << c.what;
        EXPECT_EQ(search.matchesFolded(searchFolded(c.text, c.locale)), c.matches) << c.what;
        EXPECT_EQ(search.active(), !c.query.trimmed().isEmpty()) << c.what;
    }
}

// The chips are "All" followed by eight fixed languages in a fixed order, each with its loaded
// count, zero included. Codes compare without case, so "en" and "EN" make EN 2. Items in "auto",
// "pt" or no language get no chip of their own but still show under "All".
TEST(HistoryLanguageFilter, ChipsCountTheLoadedItemsAndAutoOrUnknownOnlyCountUnderAll)
{
    const QList<HistoryItem> items{item(QStringLiteral("a"), QStringLiteral("en")),
                                   item(QStringLiteral("b"), QStringLiteral("EN")),
                                   item(QStringLiteral("c"), QStringLiteral("fr")),
                                   item(QStringLiteral("d"), QStringLiteral("auto")),
                                   item(QStringLiteral("e"), QStringLiteral("pt")),
                                   item(QStringLiteral("f"), QStringLiteral("he")),
                                   item(QStringLiteral("g"), QString())};
    QStringList labels;
    for (const LanguageChip &chip : languageChips(items, en))
        labels << chip.label;
    EXPECT_EQ(labels, (QStringList{"All", "EN 2", "FR 1", "ES 0", "DE 0", "HE 1", "RU 0", "ZH 0", "JA 0"}));
    // The "All" label is translated like the rest of the interface.
    EXPECT_EQ(languageChips(items, i18n::Translator(QStringLiteral("he"))).first().label, QStringLiteral("הכול"));

    struct Case {
        QString filter;
        QStringList shown;
    };
    const Case cases[] = {
        {QString(), {"a", "b", "c", "d", "e", "f", "g"}},
        {QStringLiteral("en"), {"a", "b"}},
        {QStringLiteral("fr"), {"c"}},
        {QStringLiteral("ru"), {}},
    };
    // An empty filter shows all seven items, while "ru" shows none because no item is in Russian.
    for (const Case &c : cases) {
        QStringList shown;
        for (const HistoryItem &i : items) {
            if (matchesLanguage(i, c.filter))
                shown << i.text;
        }
        EXPECT_EQ(shown, c.shown) << c.filter.toStdString();
    }
}

// Local time half a day away from UTC, so that a day counted in UTC would
// fall on the wrong side of midnight.
struct FarFromUtc : ::testing::Test {
    // The caller's TZ is kept so that the destructor can put it back.
    QByteArray saved = qgetenv("TZ");
    FarFromUtc()
    {
        qputenv("TZ", "Pacific/Auckland");
        // tzset() makes the C library re-read TZ. Without it, local-time conversions would keep
        // the previous zone.
        tzset();
    }
    ~FarFromUtc() override
    {
        if (saved.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
        tzset();
    }
};

// `now` is one minute after local midnight, so 23:59 the previous day is Yesterday even though it
// was only two minutes earlier. Days 2 through 6 back are This week, and 7 days back is Older even
// at 23:59. A time slightly ahead of now counts as Today, and text that is not a date counts as
// Older.
TEST_F(FarFromUtc, DateGroupsCountCalendarDaysInLocalTimeJustAfterMidnight)
{
    const QDate today(2026, 12, 16);
    const QDateTime now(today, QTime(0, 1));
    const QDateTime justBefore(today.addDays(-1), QTime(23, 59));
    struct Case {
        QString createdAt;
        HistoryDay day;
    };
    const Case cases[] = {
        {iso(QDateTime(today, QTime(0, 0, 30))), HistoryDay::Today},
        {iso(now.addSecs(120)), HistoryDay::Today},  // a service clock a little ahead
        {iso(justBefore), HistoryDay::Yesterday},    // two minutes ago, but yesterday
        {iso(QDateTime(today.addDays(-1), QTime(0, 0))), HistoryDay::Yesterday},
        {iso(QDateTime(today.addDays(-2), QTime(23, 0))), HistoryDay::ThisWeek},
        {iso(QDateTime(today.addDays(-6), QTime(0, 5))), HistoryDay::ThisWeek},
        {iso(QDateTime(today.addDays(-7), QTime(23, 59))), HistoryDay::Older},
        {QStringLiteral("last Tuesday"), HistoryDay::Older},
        {QString(), HistoryDay::Older},
    };
    for (const Case &c : cases)
        EXPECT_EQ(historyDayOf(c.createdAt, now), c.day) << c.createdAt.toStdString();

    // Groups in their order, each in the loaded order; empty groups left out.
    const QList<HistoryItem> items{
        item(QStringLiteral("unreadable"), QStringLiteral("en"), QStringLiteral("soon")),
        item(QStringLiteral("yesterday late"), QStringLiteral("en"), iso(justBefore)),
        item(QStringLiteral("today"), QStringLiteral("fr"), iso(QDateTime(today, QTime(0, 0, 30)))),
        item(QStringLiteral("three days"), QStringLiteral("en"), iso(now.addDays(-3))),
        item(QStringLiteral("yesterday early"), QStringLiteral("en"), iso(justBefore.addSecs(-3600))),
    };
    // Each group holds indices into the input list. Groups come in the order Today, Yesterday,
    // This week, Older, and indices keep the loaded order within each group; for example,
    // Yesterday is {1, 4}.
    EXPECT_EQ(groupByDay(items, now), (QList<HistoryDayGroup>{{HistoryDay::Today, {2}},
                                                              {HistoryDay::Yesterday, {1, 4}},
                                                              {HistoryDay::ThisWeek, {3}},
                                                              {HistoryDay::Older, {0}}}));
    const auto englishOnly = [](const HistoryItem &i) { return matchesLanguage(i, QStringLiteral("en")); };
    // With the predicate, the French "today" item is filtered out, and its Today group disappears
    // instead of staying empty.
    EXPECT_EQ(groupByDay(items, now, englishOnly),
              (QList<HistoryDayGroup>{
                  {HistoryDay::Yesterday, {1, 4}}, {HistoryDay::ThisWeek, {3}}, {HistoryDay::Older, {0}}}));
    EXPECT_EQ(historyDayTitle(HistoryDay::ThisWeek, en), QStringLiteral("This week"));
}

// Under 60 seconds, and any future time, reads as "just now". Minutes, hours and days are floored,
// so 3599 s is "59m ago" and 86399 s is "23h ago". From seven days on, the month and day are
// shown, and an unreadable value is shown as it stands.
TEST(HistoryRowMetaLine, WordsTimeLanguageAndMode)
{
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    const auto ago = [&](qint64 seconds) { return iso(now.addSecs(-seconds)); };
    struct Case {
        QString createdAt;
        QString time;
    };
    const Case times[] = {
        {ago(0), QStringLiteral("just now")},
        {ago(59), QStringLiteral("just now")},
        {ago(-40), QStringLiteral("just now")},
        {ago(60), QStringLiteral("1m ago")},
        {ago(3599), QStringLiteral("59m ago")},
        {ago(3600), QStringLiteral("1h ago")},
        {ago(86399), QStringLiteral("23h ago")},
        {ago(86400), QStringLiteral("1d ago")},
        {ago(7 * 86400 - 1), QStringLiteral("6d ago")},
        {ago(7 * 86400), QStringLiteral("Dec 9")},
        {iso(QDateTime(QDate(2026, 3, 2), QTime(8, 5))), QStringLiteral("Mar 2")},
        {QStringLiteral("sometime"), QStringLiteral("sometime")},
    };
    for (const Case &c : times)
        EXPECT_EQ(historyRelativeTime(c.createdAt, now, en), c.time) << c.createdAt.toStdString();

    // The absolute time uses a 24-hour clock in the translator's locale. An unreadable time gives
    // an empty string.
    EXPECT_EQ(historyAbsoluteTime(iso(QDateTime(QDate(2026, 12, 3), QTime(9, 7))), en), QStringLiteral("Dec 3, 09:07"));
    EXPECT_EQ(
        historyAbsoluteTime(iso(QDateTime(QDate(2026, 12, 3), QTime(21, 7))), i18n::Translator(QStringLiteral("ru"))),
        QStringLiteral("3 дек., 21:07"));
    EXPECT_EQ(historyAbsoluteTime(QStringLiteral("sometime"), en), QString());
    // The History list has words of its own in every language.
    EXPECT_EQ(historyRelativeTime(ago(300), now, i18n::Translator(QStringLiteral("he"))),
              QStringLiteral("לפני 5 דקות"));
    EXPECT_EQ(historyRelativeTime(ago(7200), now, i18n::Translator(QStringLiteral("ru"))),
              QStringLiteral("2 часа назад"));

    struct Row {
        HistoryItem item;
        QString line;
    };
    const Row rows[] = {
        {item(QStringLiteral("  Buy milk\n and   bread "), QStringLiteral("en"), ago(300)),
         QStringLiteral("4 words · 5m ago · EN · Clean")},
        {item(QStringLiteral("one"), QStringLiteral("auto"), ago(3 * 3600), QStringLiteral("transcribe_only")),
         QStringLiteral("1 words · 3h ago · Exact")},
        {item(QStringLiteral("   "), QStringLiteral("pt-BR"), ago(2 * 86400), QStringLiteral("translate")),
         QStringLiteral("0 words · 2d ago · PT-BR · Translate")},
        {item(QStringLiteral("a\u00a0b\tc"), QStringLiteral("he"), QStringLiteral("soon"), QStringLiteral("summary")),
         QStringLiteral("3 words · soon · HE · —")},
    };
    for (const Row &r : rows)
        EXPECT_EQ(historyMetaLine(historyRowMeta(r.item, now, en), en), r.line) << r.item.text.toStdString();
    // The row's time hint is the absolute form of the same createdAt used for the relative time.
    EXPECT_EQ(historyRowMeta(rows[0].item, now, en).timeHint, historyAbsoluteTime(rows[0].item.createdAt, en));
    // The word count takes the form its number needs.
    const i18n::Translator ru(QStringLiteral("ru"));
    // Russian picks the noun form by number: 1 takes one form and 4 takes another.
    EXPECT_TRUE(historyMetaLine(historyRowMeta(rows[1].item, now, ru), ru).startsWith(QStringLiteral("1 слово ·")));
    EXPECT_TRUE(historyMetaLine(historyRowMeta(rows[0].item, now, ru), ru).startsWith(QStringLiteral("4 слова ·")));
}

// Off wins over loaded items and a refresh in progress. A busy refresh shows Loading only when
// nothing is loaded, and keeps the List when items are loaded. A search with no matches is NoMatch
// only when something is loaded; with nothing loaded, the state is Empty.
TEST(HistoryViewStates, TheFirstThatHoldsWins)
{
    struct Case {
        const char *what;
        HistoryViewFacts facts;
        HistoryViewState state;
    };
    const Case cases[] = {
        {"off, even with items and a refresh under way",
         {.storeHistory = false, .busy = true, .signedIn = true, .loaded = 3, .matching = 3},
         HistoryViewState::Off},
        {"the first page on its way",
         {.storeHistory = true, .busy = true, .signedIn = true},
         HistoryViewState::Loading},
        {"a refresh over a loaded list keeps the list",
         {.storeHistory = true, .busy = true, .signedIn = true, .loaded = 3, .matching = 3},
         HistoryViewState::List},
        {"a search that finds nothing",
         {.storeHistory = true, .signedIn = true, .filtering = true, .loaded = 3, .matching = 0},
         HistoryViewState::NoMatch},
        {"a search over nothing loaded is not a miss",
         {.storeHistory = true, .signedIn = true, .filtering = true},
         HistoryViewState::Empty},
        {"signed out", {.storeHistory = true, .signedIn = false}, HistoryViewState::SignedOut},
        {"nothing yet", {.storeHistory = true, .signedIn = true}, HistoryViewState::Empty},
    };
    for (const Case &c : cases)
        EXPECT_EQ(historyViewState(c.facts), c.state) << c.what;

    // The argument says whether older pages remain unloaded and so were not searched.
    EXPECT_EQ(noMatchText(true, en),
              QStringLiteral("No matches in the loaded dictations. Older dictations haven’t been searched yet."));
    EXPECT_EQ(noMatchText(false, en), QStringLiteral("No dictations match this search."));
    EXPECT_EQ(emptyHistoryText(QStringLiteral("Ctrl+Alt+Space"), en),
              QStringLiteral("No dictations yet. Press Ctrl+Alt+Space and speak — they'll appear here."));
    // A blank shortcut falls back to Alt+Space in the text.
    EXPECT_EQ(emptyHistoryText(QStringLiteral("  "), en),
              QStringLiteral("No dictations yet. Press Alt+Space and speak — they'll appear here."));
}

// Cleared appends the linked-audio sentence for every count, zero included, and uses the singular
// noun only for 1.
TEST(HistoryStatusTexts, StatusLineClearButtonAndWhatClearingDeletes)
{
    const QString audio = QStringLiteral(" Linked temporary audio was also requested for deletion.");
    struct Case {
        HistoryStatus status;
        int cleared;
        QString text;
    };
    const Case cases[] = {
        {HistoryStatus::None, 0, QString()},
        {HistoryStatus::Refreshing, 0, QStringLiteral("Refreshing dictations…")},
        {HistoryStatus::LoadingOlder, 0, QStringLiteral("Loading older dictations…")},
        {HistoryStatus::Deleting, 0, QStringLiteral("Deleting dictation…")},
        {HistoryStatus::Deleted, 0, QStringLiteral("Dictation deleted.")},
        {HistoryStatus::Clearing, 0, QStringLiteral("Clearing saved dictations from History…")},
        {HistoryStatus::Cleared, 1, QStringLiteral("Cleared 1 saved dictation from History.") + audio},
        {HistoryStatus::Cleared, 0, QStringLiteral("Cleared 0 saved dictations from History.") + audio},
        {HistoryStatus::Cleared, 12, QStringLiteral("Cleared 12 saved dictations from History.") + audio},
        {HistoryStatus::LoadFailed, 0, QStringLiteral("Couldn't load History. Check your connection and try again.")},
        {HistoryStatus::DeleteFailed, 0,
         QStringLiteral("Couldn't delete this dictation. Check your connection and try again.")},
        {HistoryStatus::ClearFailed, 0, QStringLiteral("Couldn't clear History. Check your connection and try again.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(historyStatusText(c.status, c.cleared, en), c.text) << int(c.status) << " " << c.cleared;

    // The first flag means confirming and the second means clearing. While clearing, the label is
    // "Clearing..." regardless of confirmation.
    EXPECT_EQ(clearButtonText(false, false, en), QStringLiteral("Clear all history"));
    EXPECT_EQ(clearButtonText(true, false, en), QStringLiteral("Confirm clear all"));
    EXPECT_EQ(clearButtonText(true, true, en), QStringLiteral("Clearing..."));

    const QString linked = QStringLiteral(" from your account and asks the service to delete linked temporary audio.");
    EXPECT_EQ(clearExplanation(1, false, en), QStringLiteral("This permanently deletes 1 saved dictation") + linked);
    EXPECT_EQ(clearExplanation(3, false, en), QStringLiteral("This permanently deletes 3 saved dictations") + linked);
    // With older pages on the service, the loaded number would understate it.
    EXPECT_EQ(clearExplanation(1, true, en),
              QStringLiteral("This permanently deletes all your saved dictations") + linked);
    // When more pages remain on the service, the loaded count is ignored, so 50 and 1 give the
    // same text.
    EXPECT_EQ(clearExplanation(50, true, en), clearExplanation(1, true, en));
}

}  // namespace
