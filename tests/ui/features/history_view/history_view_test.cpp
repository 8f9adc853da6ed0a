// The History view over a real controller and a real local service: its
// states, search and the language chips, the row actions, clearing, the
// keyboard, and its place in the main window.

#include "history_fixture.h"

#include "ui/core/window/main_window.h"
#include "ui/features/consent/consent_record.h"

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace orvik::ui;
using namespace std::chrono_literals;

namespace {

using HistoryViewTest = orvik::test::HistoryFixture;
using orvik::test::spin_until;

// Ages given to add(); the headings checked below put kHour and 2 * kHour under "Today", kDay
// under "Yesterday" and 3 * kDay under "This week".
constexpr auto kHour = 3600s;
constexpr auto kDay = 86400s;

// One view is taken through each HistoryViewState in turn, and every block relies on the ones
// before it: the single item added before start() is what the List and NoMatch steps find, and
// Empty only holds once the service copy is deleted.
TEST_F(HistoryViewTest, ShowsOffLoadingListNoMatchEmptyAndSignedOutInTurn)
{
    add(QStringLiteral("Buy milk and bread"));
    // start() applies this change to the settings before the view is built, so history begins
    // turned off and the first state seen is Off.
    start([](DesktopSettings &s) { s.storeHistory = false; });
    // Read up front because the Empty message at the end embeds the hotkey text.
    const QString hotkey = controller->settings().hotkey;

    // Off: no search, a way to the setting instead.
    EXPECT_EQ(view->state(), HistoryViewState::Off);
    EXPECT_NE(named<QLabel>(QStringLiteral("History is off.")), nullptr);
    EXPECT_NE(named<QLabel>(QStringLiteral("Dictations stay on this PC for this session only.")), nullptr);
    EXPECT_EQ(named(QStringLiteral("Search dictations")), nullptr);
    // Records each settingsRequested emission; the first argument of the signal names the settings
    // page to open.
    QSignalSpy rooms(controller.get(), &MainController::settingsRequested);
    auto *openPrivacy = named<QPushButton>(QStringLiteral("Open Privacy & history"));
    ASSERT_NE(openPrivacy, nullptr);
    // The "&" is shown, not taken as the mark of a shortcut letter.
    EXPECT_TRUE(QKeySequence::mnemonic(openPrivacy->text()).isEmpty()) << qPrintable(openPrivacy->text());
    openPrivacy->click();
    // Exactly one request per click, and it names the privacy page.
    ASSERT_EQ(rooms.size(), 1);
    EXPECT_EQ(rooms.first().first().toString(), QStringLiteral("privacyHistory"));

    // Turned on while on screen: it loads, with placeholders meanwhile.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.storeHistory = true; }), std::nullopt);
    // Checked with no event loop turn in between: the view reaches Loading as soon as the setting
    // flips, while the fetch is still pending.
    EXPECT_EQ(view->state(), HistoryViewState::Loading);
    QWidget *loading = named(QStringLiteral("Loading History"));
    ASSERT_NE(loading, nullptr);
    // Three placeholder rows stand in for the list while the fetch runs.
    EXPECT_EQ(loading->findChildren<QWidget *>(QStringLiteral("historyPlaceholder")).size(), 3);
    // waitIdle lets the fetch finish, which replaces the placeholders with the real list.
    waitIdle();
    EXPECT_EQ(view->state(), HistoryViewState::List);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Buy milk and bread")});
    EXPECT_EQ(named(QStringLiteral("Loading History")), nullptr);

    // A search that misses, with nothing older left to load.
    auto *search = named<QLineEdit>(QStringLiteral("Search dictations"));
    ASSERT_NE(search, nullptr);
    search->setText(QStringLiteral("tea"));
    // Filtering happens on setText itself, with no event loop turn needed.
    EXPECT_EQ(view->state(), HistoryViewState::NoMatch);
    EXPECT_EQ(message(), QStringLiteral("No dictations match this search."));
    // With one item the first page is the whole history, so there is nothing older to offer.
    EXPECT_EQ(named(QStringLiteral("Load older")), nullptr);
    // Cleared so the later checks see the whole list, not the failed search.
    search->clear();

    // Turned off again: the off state, and what was loaded stays loaded.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.storeHistory = false; }), std::nullopt);
    EXPECT_EQ(view->state(), HistoryViewState::Off);
    // Turning history off changes only what is shown; the controller still holds the item it
    // loaded.
    EXPECT_EQ(controller->history().items().size(), 1);
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.storeHistory = true; }), std::nullopt);
    waitIdle();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Buy milk and bread")});

    // Nothing saved: how to make the first dictation.
    ASSERT_EQ(backend.del("/api/desktop/history", token).status, 200);
    controller->history().refresh();
    waitIdle();
    EXPECT_EQ(view->state(), HistoryViewState::Empty);
    EXPECT_EQ(message(), QStringLiteral("No dictations yet. Press ") + hotkey +
                             QStringLiteral(" and speak — they'll appear here."));

    // Signed out: nothing to show, nothing to clear.
    controller->account().signOut();
    // Signing out completes asynchronously, so the state is polled until the account reports
    // signed out.
    ASSERT_TRUE(spin_until([&] { return !controller->account().signedIn(); }));
    EXPECT_EQ(view->state(), HistoryViewState::SignedOut);
    EXPECT_EQ(message(), QStringLiteral("Sign in to see your saved history."));
    // The actions menu still opens when signed out, but it explains instead of offering Clear all,
    // and Refresh is disabled.
    named<QPushButton>(QStringLiteral("History actions"))->click();
    ASSERT_NE(menu(), nullptr);
    EXPECT_NE(named<QLabel>(QStringLiteral("Sign in to clear saved history for this account.")), nullptr);
    EXPECT_EQ(named(QStringLiteral("Clear all history")), nullptr);
    EXPECT_FALSE(named(QStringLiteral("Refresh"))->isEnabled());
}

TEST_F(HistoryViewTest, OlderPagesStayUnsearchedUntilLoaded)
{
    // Adds "note 0" to "note 50", oldest first.
    for (int i = 0; i < 51; ++i)
        add(QStringLiteral("note %1").arg(i));
    // The list runs newest first with 50 items to a page: zebra, then note 50 down to note 2 is 1
    // + 49 = 50 rows, leaving note 1 and note 0 for the next page.
    add(QStringLiteral("zebra crossing"));  // newest: on the first page, unlike "note 0"
    start();
    // A screenful or two of rows is built at first; scrolling to the end
    // brings the rest of the loaded page, then Load older.
    const qsizetype first = rows().size();
    // Rows are built lazily, so only part of the loaded page exists at first: at least a
    // screenful, never the whole 50.
    EXPECT_GE(first, 8);
    EXPECT_LT(first, 50);
    // Stepping past the last built row with the keyboard builds the next ones.
    row(rows().last())->setFocus();
    // Down on the last built row must build more rows and move focus to the first new one, at
    // index `first`.
    QTest::keyClick(row(rows().last()), Qt::Key_Down);
    EXPECT_GT(rows().size(), first);
    EXPECT_EQ(view->window()->focusWidget(), row(rows().at(first)));
    auto *bar = view->findChild<QScrollArea *>(QStringLiteral("historyListArea"))->verticalScrollBar();
    // Each turn flushes pending layout requests so the scroll range covers the newest rows,
    // scrolls to the bottom to ask for more, then lets the view build them. The 20-turn cap keeps
    // a stuck list from hanging the test.
    for (int turn = 0; turn < 20 && rows().size() < 50; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(rows().size(), 50);
    EXPECT_EQ(rows().first(), QStringLiteral("zebra crossing"));
    // "note 2" is the last row of the first page, matching the page split worked out above.
    EXPECT_EQ(rows().last(), QStringLiteral("note 2"));
    EXPECT_NE(named(QStringLiteral("Load older")), nullptr) << "the list ends with Load older";

    // "note 0" sits on the page not yet loaded, so the view says older dictations were not
    // searched rather than just "no match".
    named<QLineEdit>(QStringLiteral("Search dictations"))->setText(QStringLiteral("note 0"));
    EXPECT_EQ(message(),
              QStringLiteral("No matches in the loaded dictations. Older dictations haven’t been searched yet."));
    auto *loadOlder = named<QPushButton>(QStringLiteral("Load older"));
    ASSERT_NE(loadOlder, nullptr);
    loadOlder->click();
    waitIdle();
    // After loading, the active search also applies to the new rows. Only "note 0" contains that
    // text ("note 10" to "note 50" do not), and with the history exhausted Load older goes away.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("note 0")}));
    EXPECT_EQ(named(QStringLiteral("Load older")), nullptr);
}

TEST_F(HistoryViewTest, SearchAndLanguageChipsHideRowsAndSurviveARefresh)
{
    // add() here takes text, language code and age.
    add(QStringLiteral("Buy milk and bread"), QStringLiteral("en"), 3 * kDay);
    // The "e" is followed by a combining acute accent, while the typed "CAFÉ" below uses a capital
    // precomposed É. The match therefore has to ignore both case and the difference in how the
    // accent is encoded.
    add(QStringLiteral("cafe\u0301 au lait"), QStringLiteral("fr"), kDay);
    add(QStringLiteral("שלום לכולם"), QStringLiteral("he"), 2 * kHour);
    // Language "auto" is counted under none of the chips, so the chip totals below add up to 3,
    // not 4.
    add(QStringLiteral("Note to self: call Dana"), QStringLiteral("auto"), kHour);
    start();
    const QStringList all{QStringLiteral("Note to self: call Dana"), QStringLiteral("שלום לכולם"),
                          QStringLiteral("cafe\u0301 au lait"), QStringLiteral("Buy milk and bread")};
    EXPECT_EQ(rows(), all);
    EXPECT_EQ(headings(), (QStringList{"Today", "Yesterday", "This week"}));

    QWidget *filter = named(QStringLiteral("Filter by language"));
    ASSERT_NE(filter, nullptr);
    QStringList chips;
    for (const QAbstractButton *chip : filter->findChildren<QAbstractButton *>())
        chips << chip->accessibleName();
    // The chips are a fixed set in a fixed order, and those with no dictations stay, showing 0.
    EXPECT_EQ(chips, (QStringList{"All", "EN 1", "FR 1", "ES 0", "DE 0", "HE 1", "RU 0", "ZH 0", "JA 0"}));

    auto *search = named<QLineEdit>(QStringLiteral("Search dictations"));
    QTest::keyClicks(search, QStringLiteral("CAFÉ"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("cafe\u0301 au lait")});
    // Headings are shown only for groups that still have a visible row.
    EXPECT_EQ(headings(), QStringList{QStringLiteral("Yesterday")}) << "a heading goes with its last row";

    // A chip and the search combine: "CAFÉ" in English matches nothing, and that is NoMatch, not
    // Empty.
    named<QPushButton>(QStringLiteral("EN 1"))->click();
    EXPECT_EQ(rows(), QStringList());
    EXPECT_EQ(view->state(), HistoryViewState::NoMatch);
    search->clear();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Buy milk and bread")});
    EXPECT_EQ(headings(), QStringList{QStringLiteral("This week")});
    // Chips are exclusive; choosing HE replaces EN rather than adding to it.
    named<QPushButton>(QStringLiteral("HE 1"))->click();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("שלום לכולם")});

    // A refresh keeps the search, the chip and the rows themselves.
    search->setText(QStringLiteral("ש"));
    // The row widget is kept so the refresh below can be checked to reuse it, not rebuild it.
    QWidget *kept = row(QStringLiteral("שלום לכולם"));
    controller->history().refresh();
    waitIdle();
    EXPECT_EQ(search->text(), QStringLiteral("ש"));
    EXPECT_TRUE(named<QPushButton>(QStringLiteral("HE 1"))->isChecked());
    EXPECT_EQ(row(QStringLiteral("שלום לכולם")), kept) << "rows are built once, not on every change";

    search->clear();
    named<QPushButton>(QStringLiteral("All"))->click();
    EXPECT_EQ(rows(), all);
}

TEST_F(HistoryViewTest, DeleteAsksFirstThenTheRowGoesAndTheKeyboardStaysInPlace)
{
    add(QStringLiteral("first"));
    add(QStringLiteral("second"));
    add(QStringLiteral("third"));
    start();
    QAbstractButton *more = rowButton(QStringLiteral("second"), QStringLiteral("More actions"));
    ASSERT_NE(more, nullptr);

    // Escape closes the menu and gives the keyboard back to its button.
    more->click();
    ASSERT_NE(menu(), nullptr);
    // Escape goes to whatever widget inside the menu holds focus.
    QTest::keyClick(menu()->focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(view->focusWidget(), more);

    more->click();
    // Delete turns the menu into a confirmation in place; Copy is gone while it asks.
    named<QPushButton>(QStringLiteral("Delete"))->click();
    EXPECT_NE(named(QStringLiteral("Delete this dictation?")), nullptr);
    EXPECT_EQ(named(QStringLiteral("Copy")), nullptr);
    ASSERT_NE(named(QStringLiteral("Confirm delete")), nullptr);
    named<QPushButton>(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(named(QStringLiteral("Delete this dictation?")), nullptr);
    // Cancel returns focus to the Delete button it came from.
    EXPECT_TRUE(named(QStringLiteral("Delete"))->hasFocus());
    EXPECT_EQ(controller->history().items().size(), 3) << "nothing goes without the second step";

    named<QPushButton>(QStringLiteral("Delete"))->click();
    named<QPushButton>(QStringLiteral("Confirm delete"))->click();
    EXPECT_EQ(menu(), nullptr);
    // The menu closes and a status line reports the pending call before the service answers.
    EXPECT_EQ(status(), QStringLiteral("Deleting dictation…"));
    waitIdle();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("third"), QStringLiteral("first")}));
    EXPECT_EQ(status(), QStringLiteral("Dictation deleted."));
    // keptOnService counts what the local service still stores, not what the view shows.
    EXPECT_EQ(keptOnService(), 2u);
    // In newest-first order "first" came after "second", so it takes the focus of the deleted row.
    EXPECT_EQ(view->focusWidget(), row(QStringLiteral("first"))) << "the row that took the deleted one's place";
}

TEST_F(HistoryViewTest, UseAgainWhileRecordingSaysWhyAndOtherwiseReturnsToTheDictation)
{
    add(QStringLiteral("first"));
    add(QStringLiteral("second"));
    start();
    QSignalSpy back(controller.get(), &MainController::dictationViewRequested);
    // Remembered so the blocked attempt can be shown to leave the dictation card untouched.
    const QString before = controller->cardState().transcript;
    auto *search = named<QLineEdit>(QStringLiteral("Search dictations"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("first"));

    host->setRecording(true);
    for (QWidget *use : allNamed(QStringLiteral("Use again")))
        EXPECT_FALSE(use->isEnabled());
    // Return in the search field means Use again on the first matching row, even while every row
    // button is disabled.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_NE(named<QLabel>(QStringLiteral("Finish dictating before using a saved dictation.")), nullptr);
    EXPECT_EQ(controller->cardState().transcript, before);
    EXPECT_EQ(back.size(), 0);

    host->setRecording(false);
    // The explanation goes away as soon as recording stops, with no user action.
    EXPECT_EQ(named(QStringLiteral("Finish dictating before using a saved dictation.")), nullptr);

    // A list busy with a call takes no Use again.
    controller->history().refresh();
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(back.size(), 0);
    waitIdle();

    // With the search "first", the first match is the dictation "first". Using it sets the card's
    // transcript and asks once for the dictation view.
    QTest::keyClick(search, Qt::Key_Return);  // the first match
    EXPECT_EQ(controller->cardState().transcript, QStringLiteral("first"));
    EXPECT_EQ(back.size(), 1);

    search->clear();
    rowButton(QStringLiteral("second"), QStringLiteral("Use again"))->click();
    EXPECT_EQ(controller->cardState().transcript, QStringLiteral("second"));
    EXPECT_EQ(back.size(), 2);
}

TEST_F(HistoryViewTest, RecordingOrABusyListDisablesWhatWouldChangeIt)
{
    // 51 items make a second page, so Load older exists to be checked.
    for (int i = 0; i < 51; ++i)
        add(QStringLiteral("note %1").arg(i));
    start();
    const auto enabled = [&](const QString &name) {
        QWidget *w = named(name);
        return w && w->isEnabled();
    };
    EXPECT_TRUE(enabled(QStringLiteral("Load older")));
    EXPECT_TRUE(enabled(QStringLiteral("Use again")));
    // Opens the row menu to check Delete; Escape closes it again before the cases run.
    rowButton(QStringLiteral("note 50"), QStringLiteral("More actions"))->click();
    EXPECT_TRUE(enabled(QStringLiteral("Delete")));
    QTest::keyClick(menu()->focusWidget(), Qt::Key_Escape);

    struct Case {
        const char *what;
        std::function<void()> begin, end;
    };
    // Recording and a pending refresh must disable the same controls. Each case puts the view into
    // that condition with begin and lifts it with end.
    const Case cases[] = {
        {"recording", [&] { host->setRecording(true); }, [&] { host->setRecording(false); }},
        {"a refresh under way", [&] { controller->history().refresh(); }, [&] { waitIdle(); }},
    };
    for (const Case &c : cases) {
        named<QPushButton>(QStringLiteral("History actions"))->click();
        // ASSERT, because the enabled-again checks at the end of the previous case depend on
        // everything being back to normal.
        ASSERT_TRUE(enabled(QStringLiteral("Refresh"))) << c.what;
        ASSERT_TRUE(enabled(QStringLiteral("Clear all history"))) << c.what;
        c.begin();
        EXPECT_FALSE(enabled(QStringLiteral("Refresh"))) << c.what;
        EXPECT_FALSE(enabled(QStringLiteral("Clear all history"))) << c.what;
        // A second click on the same button toggles the menu closed.
        named<QPushButton>(QStringLiteral("History actions"))->click();  // the menu closes
        ASSERT_EQ(menu(), nullptr) << c.what;
        EXPECT_FALSE(enabled(QStringLiteral("Load older"))) << c.what;
        for (QWidget *use : allNamed(QStringLiteral("Use again")))
            EXPECT_FALSE(use->isEnabled()) << c.what;
        rowButton(QStringLiteral("note 50"), QStringLiteral("More actions"))->click();
        EXPECT_FALSE(enabled(QStringLiteral("Delete"))) << c.what;
        // Copy stays available in both cases because it does not change the list.
        EXPECT_TRUE(enabled(QStringLiteral("Copy"))) << c.what << ": copying changes nothing";
        QTest::keyClick(menu()->focusWidget(), Qt::Key_Escape);
        c.end();
        EXPECT_TRUE(enabled(QStringLiteral("Load older"))) << c.what;
        EXPECT_TRUE(enabled(QStringLiteral("Use again"))) << c.what;
    }
}

TEST_F(HistoryViewTest, CopySaysHowItWentThenReadsCopyAgain)
{
    // 80 words, longer than a row shows, so the test can tell the full text from the shortened
    // one.
    const QString longText = QStringLiteral("word ").repeated(80).trimmed();  // longer than a row shows
    add(longText);
    start();
    struct Case {
        bool writes;
        QString feedback;
    };
    const Case cases[] = {
        {true, QStringLiteral("Copied")},
        {false, QStringLiteral("Couldn't copy. Try again.")},
    };
    // shown() lists the visible widgets with that object name; value(0) gives null if there are
    // none, which the ASSERT catches.
    QWidget *only = shown(QStringLiteral("historyRow")).value(0);
    ASSERT_NE(only, nullptr);
    for (const Case &c : cases) {
        QStringList written;
        // Replaces the real clipboard; the lambda's return value decides whether the write counts
        // as having worked.
        controller->setClipboardWriter([&](const QString &text) {
            written << text;
            return c.writes;
        });
        rowButton(only->accessibleName(), QStringLiteral("More actions"))->click();
        auto *copy = named<QPushButton>(QStringLiteral("Copy"));
        ASSERT_NE(copy, nullptr);
        copy->click();
        EXPECT_EQ(written, QStringList{longText}) << "all of it, not what the row shows";
        // The button's own text carries the result right after the click.
        EXPECT_EQ(copy->text(), c.feedback);
        // The text goes back to "Copy" on its own within four seconds. The accessible name is then
        // checked to read "Copy" as well.
        EXPECT_TRUE(spin_until([&] { return copy->text() == QStringLiteral("Copy"); }, 4s)) << c.feedback.toStdString();
        EXPECT_EQ(copy->accessibleName(), QStringLiteral("Copy"));
        QTest::keyClick(menu()->focusWidget(), Qt::Key_Escape);
    }
}

TEST_F(HistoryViewTest, ArrowKeysMoveBetweenRowsPastTheDayHeadings)
{
    add(QStringLiteral("older"), QStringLiteral("en"), 3 * kDay);
    add(QStringLiteral("yesterday"), QStringLiteral("en"), kDay);
    add(QStringLiteral("today one"), QStringLiteral("en"), 2 * kHour);
    add(QStringLiteral("today two"), QStringLiteral("en"), kHour);
    start();
    ASSERT_EQ(headings(), (QStringList{"Today", "Yesterday", "This week"}));
    const auto focused = [] {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->accessibleName() : QString();
    };
    // Sends the key to whatever has focus at that moment, so each press follows the one before it.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

    auto *search = named<QLineEdit>(QStringLiteral("Search dictations"));
    search->setFocus();
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("today two"));
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("today one"));
    press(Qt::Key_Down);
    // Focus skips the day heading between groups and lands on the next row.
    EXPECT_EQ(focused(), QStringLiteral("yesterday")) << "past the Yesterday heading";
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("older"));
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("older")) << "the last row keeps the keyboard";

    // From a row's button too, and hidden rows are passed over.
    rowButton(QStringLiteral("yesterday"), QStringLiteral("Use again"))->setFocus();
    // Up from a button inside a row moves to the previous row, not just the previous button.
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), QStringLiteral("today one"));
    // "yesterday" has no "o", so it is hidden while the other three rows match.
    search->setText(QStringLiteral("o"));  // "yesterday" does not match
    row(QStringLiteral("today one"))->setFocus();
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("older"));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    // From "older", three Ups go through "today one" and "today two", then out of the list to the
    // search field.
    EXPECT_EQ(QApplication::focusWidget(), search) << "above the first row is the search field";
}

TEST_F(HistoryViewTest, ClearingAsksInTheMenuAndEscapeOrCancelTakesItBack)
{
    add(QStringLiteral("one"));
    add(QStringLiteral("two"));
    add(QStringLiteral("three"));
    start();
    auto *actions = named<QPushButton>(QStringLiteral("History actions"));
    ASSERT_NE(actions, nullptr);
    const auto askToClear = [&] {
        actions->click();
        ASSERT_NE(menu(), nullptr);
        named<QPushButton>(QStringLiteral("Clear all history"))->click();
        // Set by the controller as soon as Clear all history is chosen, before anything is
        // deleted.
        ASSERT_TRUE(controller->history().clearConfirming());
        QWidget *confirm = named(QStringLiteral("Confirm clearing History"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_TRUE(confirm->findChild<QLabel *>()->text().startsWith(
            QStringLiteral("This permanently deletes 3 saved dictations")));
        EXPECT_NE(named(QStringLiteral("Confirm clear all")), nullptr);
        // Cancel takes the focus, so an Enter pressed again right away cancels instead of
        // confirming.
        EXPECT_TRUE(named(QStringLiteral("Cancel"))->hasFocus()) << "a second Enter must not clear";
    };
    struct Case {
        const char *what;
        std::function<void()> takeBack;
    };
    // Escape and Cancel are each checked to end the confirmation, close the menu and give focus
    // back to the actions button.
    const Case cases[] = {
        {"Escape", [&] { QTest::keyClick(menu()->focusWidget(), Qt::Key_Escape); }},
        {"Cancel", [&] { named<QPushButton>(QStringLiteral("Cancel"))->click(); }},
    };
    for (const Case &c : cases) {
        askToClear();
        c.takeBack();
        EXPECT_FALSE(controller->history().clearConfirming()) << c.what;
        EXPECT_EQ(menu(), nullptr) << c.what;
        EXPECT_EQ(view->focusWidget(), actions) << c.what;
    }
    // Nothing is cleared on the service by either way of backing out.
    EXPECT_EQ(keptOnService(), 3u);

    askToClear();
    named<QPushButton>(QStringLiteral("Confirm clear all"))->click();
    // While the call runs, the confirm button reads "Clearing..." and is disabled, so it cannot be
    // sent twice.
    EXPECT_FALSE(named(QStringLiteral("Clearing..."))->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("Clearing saved dictations from History…"));
    waitIdle();
    EXPECT_EQ(status(), QStringLiteral("Cleared 3 saved dictations from History. Linked temporary audio was also "
                                       "requested for deletion."));
    EXPECT_EQ(menu(), nullptr);
    // After clearing, the list shows the Empty state, not SignedOut or NoMatch.
    EXPECT_EQ(view->state(), HistoryViewState::Empty);
    EXPECT_EQ(keptOnService(), 0u);
}

TEST_F(HistoryViewTest, HebrewTurnsTheViewRightToLeftWhileEachDictationKeepsItsDirection)
{
    add(QStringLiteral("Buy milk"));
    add(QStringLiteral("שלום לכולם"), QStringLiteral("he"));
    start();
    // Changing the UI language takes effect at once on the open view, turning its layout right to
    // left.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("he"); }),
              std::nullopt);
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    EXPECT_NE(named(QStringLiteral("חיפוש בהכתבות")), nullptr);
    EXPECT_NE(named(QStringLiteral("שימוש חוזר")), nullptr);
    EXPECT_EQ(headings(), QStringList{QStringLiteral("היום")});
    const auto textOf = [&](const QString &text) {
        return row(text)->findChild<QLabel *>(QStringLiteral("historyText"));
    };
    // Each row's text follows the language of its dictation, not the UI: English stays left to
    // right inside the right-to-left view.
    EXPECT_EQ(textOf(QStringLiteral("Buy milk"))->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(textOf(QStringLiteral("שלום לכולם"))->layoutDirection(), Qt::RightToLeft);
    const auto *meta = row(QStringLiteral("Buy milk"))->findChild<QLabel *>(QStringLiteral("historyMeta"));
    // The meta line under a row follows the UI language, even for an English dictation.
    EXPECT_TRUE(meta->text().startsWith(QStringLiteral("שתי מילים"))) << meta->text().toStdString();
}

// ---- in the main window

struct HistoryInTheWindow : ::testing::Test {
    // A local service that the window reaches through ORVIK_BACKEND_URL.
    orvik::backend::testing::LocalBackend backend;
    orvik::test::FakeBridge bridge;
    MemoryStorage local, session;

    HistoryInTheWindow()
    {
        // Set before any window is built, so the controller it creates talks to the local service.
        qputenv("ORVIK_BACKEND_URL", QByteArray::fromStdString(backend.url()));
        // The bridge answers the session load with a session signed in on the local service, so
        // the window starts signed in.
        bridge.answer("orvik_secure_session_load", QString::fromStdString(backend.sign_in("ana@example.com")));
        const std::string user = backend.context().accounts.find_user("ana@example.com")->id;
        // One dictation is stored on the service for that account, which the search below finds.
        backend.context().history.add(user, "job", "Ship the release notes", "clean", "desktop", "en");
        DesktopSettings settings = defaultSettings();
        settings.storeHistory = true;
        saveSettings(local, settings);
        // Someone who answered the reporting question on an earlier day.
        writeConsentRecord(local, decidedConsent(false, false));
    }
    // Unset so tests that run later do not pick up this service's address.
    ~HistoryInTheWindow() override { qunsetenv("ORVIK_BACKEND_URL"); }
};

TEST_F(HistoryInTheWindow, ControlKFocusesTheSearchAndUseAgainReturnsToTheDictation)
{
    MainWindowView window(&bridge, local, session);
    window.resize(380, 560);
    window.show();
    window.activateWindow();
    // Key events are only delivered as expected once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    MainController &controller = window.controller();
    ASSERT_TRUE(spin_until([&] { return !window.splashVisible() && controller.account().signedIn(); }));
    // Waits until the one stored item has loaded and the list is no longer busy.
    ASSERT_TRUE(spin_until([&] { return controller.history().items().size() == 1 && !controller.history().busy(); }));

    // Ctrl+K goes to the focused widget, or to the window if nothing has focus yet.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_K,
                    Qt::ControlModifier);
    ASSERT_EQ(window.view(), MainWindowView::View::History);
    auto *focus = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->accessibleName(), QStringLiteral("Search dictations"));
    // Switching to History can start a call of its own; typing waits until it is done, since a
    // busy list ignores Use again.
    ASSERT_TRUE(spin_until([&] { return !controller.history().busy(); }));

    QTest::keyClicks(focus, QStringLiteral("release"));
    // Return uses the only match, which switches the window back to the Record view with that text
    // as the transcript.
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(window.view(), MainWindowView::View::Record);
    EXPECT_EQ(controller.cardState().transcript, QStringLiteral("Ship the release notes"));
}

}  // namespace
