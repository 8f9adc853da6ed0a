// Which state the main card is in and which dictations the Earlier list
// shows.

#include "ui/core/card/dictation_card_state.h"

#include "tests/support/qt_printers.h"

#include "tests/ui/core/card/card_states.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

DictationCardState signedInCard()
{
    DictationCardState state = orvik::test::signedInCardState();
    return state;
}

// Only the id and the text vary. The language, mode and time are fixed, since the Earlier list
// tests choose items by id and text alone.
EarlierItem item(const QString &id, const QString &text)
{
    return {id, text, QStringLiteral("auto"), QStringLiteral("clean"), QStringLiteral("2026-12-15T10:00:00Z")};
}

}  // namespace

TEST(SlipState, TheFirstStateThatAppliesWins)
{
    const DictationError error{ErrorVariant::Transcription, QString(), false};
    struct Case {
        const char *name;
        std::function<void(DictationCardState &)> change;
        SlipState expected;
    };
    // Each case starts from a fresh signed-in state and changes only what its name says. The
    // expected state is the one highest in the order the cases walk down, so each case also proves
    // it beats the states below it.
    const Case cases[] = {
        {"signed out beats everything",
         [&](DictationCardState &s) {
             s.signedIn = false;
             // Chained assignment, so processing, recording and offline all end up true.
             s.processing = s.recording = s.offline = true;
             s.error = error;
         },
         SlipState::SignedOut},
        {"a saved session the service could not be asked about is offline, not signed out",
         [&](DictationCardState &s) {
             s.signedIn = false;
             s.sessionUnchecked = true;
         },
         SlipState::Offline},
        {"processing beats recording and an error",
         [&](DictationCardState &s) {
             s.processing = s.recording = true;
             s.error = error;
         },
         SlipState::Processing},
        {"recording beats an error (starting clears it anyway)",
         [&](DictationCardState &s) {
             s.recording = true;
             s.error = error;
         },
         SlipState::Recording},
        {"an error while offline is the error card",
         [&](DictationCardState &s) {
             s.offline = true;
             s.error = error;
         },
         SlipState::Error},
        {"offline beats the first run", [](DictationCardState &s) { s.offline = true, s.firstRunDismissed = false; },
         SlipState::Offline},
        {"first run: nothing dictated, nothing in History", [](DictationCardState &s) { s.firstRunDismissed = false; },
         SlipState::FirstRun},
        {"first run ends once History has an item",
         [](DictationCardState &s) {
             s.firstRunDismissed = false;
             s.historyItems = {item("a", "old")};
         },
         SlipState::IdleEmpty},
        {"first run ends once a transcript exists",
         [](DictationCardState &s) {
             s.firstRunDismissed = false;
             s.transcript = QStringLiteral("hi");
         },
         SlipState::IdleWithSlip},
        {"a blank transcript is no transcript", [](DictationCardState &s) { s.transcript = QStringLiteral("  \n"); },
         SlipState::IdleEmpty},
        {"History on with a transcript", [](DictationCardState &s) { s.transcript = QStringLiteral("hi"); },
         SlipState::IdleWithSlip},
        {"History off with a transcript",
         [](DictationCardState &s) {
             s.storeHistory = false;
             s.transcript = QStringLiteral("hi");
         },
         SlipState::HistoryOff},
        {"History off, nothing dictated", [](DictationCardState &s) { s.storeHistory = false; }, SlipState::HistoryOff},
    };
    for (const Case &c : cases) {
        DictationCardState state = signedInCard();
        c.change(state);
        // Compared as integers, so a failure prints the two numbers next to the case's name.
        EXPECT_EQ(int(slipState(state)), int(c.expected)) << c.name;
    }
}

TEST(EarlierList, ShowsUpToThreeOtherDictationsOrTheHistoryOffNote)
{
    DictationCardState state = signedInCard();
    // The blanks around the text still let it match item 1's "current". Item 1 is left out as the
    // dictation already on the card; the next three are shown and item 5 is dropped.
    state.transcript = QStringLiteral(" current ");
    state.historyItems = {item("1", "current"), item("2", "two"), item("3", "three"), item("4", "four"),
                          item("5", "five")};
    EarlierList list = earlierList(state, slipState(state));
    ASSERT_TRUE(list.visible);
    EXPECT_FALSE(list.historyOff);
    QStringList ids;
    for (const EarlierItem &shown : list.items)
        ids << shown.id;
    EXPECT_EQ(ids, (QStringList{"2", "3", "4"}));
}

TEST(EarlierList, IsHiddenWhenItsOnlyItemIsTheDictationInTheCard)
{
    DictationCardState state = signedInCard();
    state.transcript = QStringLiteral(" current ");
    state.historyItems = {item("1", "current")};
    EXPECT_FALSE(earlierList(state, slipState(state)).visible);
    // The same History id, even with a text changed since.
    state.transcriptHistoryId = QStringLiteral("1");
    state.historyItems = {item("1", "edited elsewhere")};
    EXPECT_FALSE(earlierList(state, slipState(state)).visible);
}

TEST(EarlierList, IsHiddenWhileSignedOutInTheFirstRunAndWhileDictating)
{
    DictationCardState state = signedInCard();
    state.historyItems = {item("1", "one"), item("2", "two")};
    ASSERT_TRUE(earlierList(state, slipState(state)).visible);
    // The slip state is passed in directly, not derived. This checks that the list's visibility
    // follows the given state even though the items would show otherwise.
    for (SlipState hidden : {SlipState::SignedOut, SlipState::FirstRun, SlipState::Recording, SlipState::Processing})
        EXPECT_FALSE(earlierList(state, hidden).visible) << int(hidden);

    // slipState yields Offline here, as the state test above shows, yet the list stays hidden
    // while the saved session is unchecked.
    state.signedIn = false;
    state.sessionUnchecked = true;
    EXPECT_FALSE(earlierList(state, slipState(state)).visible) << "offline while the saved session waits";
}

TEST(EarlierList, WithHistoryOffShowsOnlyTheNoteEvenBesideAnError)
{
    DictationCardState state = signedInCard();
    state.transcript = QStringLiteral(" current ");
    state.historyItems = {item("1", "current"), item("2", "two")};
    // With History off, the list is visible only to show the note. Its items stay empty even
    // though History still holds one other dictation.
    state.storeHistory = false;
    const EarlierList list = earlierList(state, slipState(state));
    EXPECT_TRUE(list.visible);
    EXPECT_TRUE(list.historyOff);
    EXPECT_TRUE(list.items.isEmpty());
    // Forcing the Error state keeps the note visible, so an error does not hide it.
    EXPECT_TRUE(earlierList(state, SlipState::Error).visible);
}
