// The main window's update state: when checks run, which answer stands, the
// version the banner offers and its dismissal, and the About room's row.

#include "held_bridge.h"
#include "tests/support/bridge_helpers.h"
#include "tests/ui/support/fake_storage.h"
#include "tests/ui/support/manual_timers.h"
#include "ui/features/updates/update_row.h"
#include "ui/features/updates/update_state.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::HeldBridge;
using orvik::test::ManualTimers;

namespace {

// Tests UpdateState through a HeldBridge and manual timers, so time moves only through
// timers.advance and every check call can be answered, held or failed on demand. The tests cover
// the schedule of automatic checks, which of several overlapping answers stands, how announcements
// and check results set the banner's version, dismissals kept in storage, a missing bridge, and
// the About row's text and button. makeState hands UpdateState the timers' factory and clock, and
// checks() counts the check calls the bridge has received.
const QString kCheck = QStringLiteral("orvik_check_for_update");
const QString kAvailable = QStringLiteral("orvik:update-available");

struct UpdateStateTest : ::testing::Test {
    HeldBridge bridge;
    ManualTimers timers;
    MemoryStorage local;
    i18n::Translator en{QStringLiteral("en")};

    std::unique_ptr<UpdateState> makeState(orvik::bridge::Bridge *through, Storage &storage)
    {
        return std::make_unique<UpdateState>(through, storage, timers.factory(), [this] { return timers.now(); });
    }
    std::unique_ptr<UpdateState> makeState() { return makeState(&bridge, local); }

    // Counts every call to the check command, answered or held.
    int checks() const { return static_cast<int>(bridge.argsOf(kCheck).size()); }
};

TEST_F(UpdateStateTest, ChecksRunEightSecondsAfterStartUpThenEveryHour)
{
    bridge.answer(kCheck, "no_update");
    auto state = makeState();
    // A minute with no check before start() shows that the schedule starts with start().
    timers.advance(60'000);
    EXPECT_EQ(checks(), 0) << "nothing is checked before start-up";

    state->start();
    const struct {
        qint64 advance;
        int checks;
    } steps[] = {{7'999, 0}, {1, 1}, {3'599'999, 1}, {1, 2}, {3'600'000, 3}, {2 * 3'600'000, 5}};
    for (const auto &step : steps) {
        timers.advance(step.advance);
        EXPECT_EQ(checks(), step.checks) << "at " << timers.now() << " ms";
    }
    // Answers from bridge.answer arrive asynchronously, so the test waits for a result.
    ASSERT_TRUE(orvik::test::spin_until([&] { return state->lastResult().has_value(); }));
    EXPECT_EQ(state->lastResult()->kind, CheckResult::Kind::NoUpdate);
    EXPECT_FALSE(state->manualCheckRunning()) << "automatic checks do not show as Checking…";
}

TEST_F(UpdateStateTest, AManualCheckStartedLaterWinsOverAnHourlyCheckAnsweredAfterIt)
{
    bridge.hold(kCheck);
    auto state = makeState();
    state->start();
    timers.advance(UpdateState::kFirstCheckMs);
    bridge.answerHeld(0, QJsonValue("available:1.1.0"));
    // The first check was answered with 1.1.0; the hourly one is now the only held call, at index
    // 0.
    timers.advance(UpdateState::kCheckIntervalMs);  // the hourly check, still unanswered
    ASSERT_EQ(bridge.heldCount(), 1);
    timers.advance(5'000);
    state->checkNow();
    ASSERT_EQ(bridge.heldCount(), 2);
    EXPECT_TRUE(state->manualCheckRunning());

    // The manual check started later, so its no_update stands and clears the banner.
    bridge.answerHeld(1, QJsonValue("no_update"));  // the manual check answers first
    EXPECT_FALSE(state->manualCheckRunning());
    EXPECT_EQ(state->lastResult()->kind, CheckResult::Kind::NoUpdate);
    EXPECT_EQ(state->bannerVersion(), "");

    bridge.answerHeld(0, QJsonValue("available:1.2.0"));  // the slow hourly answer
    // This answer belongs to a check started before the manual one, so it is dropped even though
    // it arrives last.
    EXPECT_EQ(state->lastResult()->kind, CheckResult::Kind::NoUpdate) << "the older check is dropped";
    EXPECT_EQ(state->bannerVersion(), "");
}

TEST_F(UpdateStateTest, OnlyAvailableAndNoUpdateMoveTheBanner)
{
    auto state = makeState();
    state->start();
    bridge.send(kAvailable, "1.2.0");
    ASSERT_EQ(state->bannerVersion(), "1.2.0");
    // Only an available answer with a version and no_update change the banner. no_endpoint, an
    // empty version and unknown text leave 1.2.0.
    const struct {
        const char *answer;
        CheckResult::Kind kind;
        const char *banner;
    } steps[] = {
        {"no_endpoint", CheckResult::Kind::NoEndpoint, "1.2.0"},
        {"available:", CheckResult::Kind::Error, "1.2.0"},
        {"server says no", CheckResult::Kind::Error, "1.2.0"},
        {"available:1.3.0", CheckResult::Kind::Available, "1.3.0"},
        {"no_update", CheckResult::Kind::NoUpdate, ""},
    };
    for (const auto &step : steps) {
        bridge.answer(kCheck, QString::fromLatin1(step.answer));
        // Moving the clock by 1 ms gives each check a later start than every earlier result, so
        // its answer is the newest.
        timers.advance(1);
        state->checkNow();
        ASSERT_TRUE(orvik::test::spin_until([&] { return !state->manualCheckRunning(); })) << step.answer;
        EXPECT_EQ(state->lastResult()->kind, step.kind) << step.answer;
        EXPECT_EQ(state->bannerVersion(), step.banner) << step.answer;
    }
}

TEST_F(UpdateStateTest, AnAnnouncedVersionCountsAsAvailableAtItsArrival)
{
    bridge.hold(kCheck);
    auto state = makeState();
    state->checkNow();  // started before the announcement, answered after it
    timers.advance(10);
    // An announcement of only spaces sets nothing.
    bridge.send(kAvailable, "   ");
    EXPECT_FALSE(state->lastResult()) << "a blank announcement is nothing";
    bridge.send(kAvailable, " 1.4.0 ");
    EXPECT_FALSE(state->lastResult()) << "heard only once started";
    state->start();
    bridge.send(kAvailable, " 1.4.0 ");
    // The announced version is trimmed before it becomes the result.
    EXPECT_EQ(state->lastResult(), CheckResult::available("1.4.0"));
    EXPECT_EQ(state->bannerVersion(), "1.4.0");
    bridge.answerHeld(0, QJsonValue("no_update"));
    // The held check started at time 0, before the announcement at 10 ms, so its no_update is
    // older and loses.
    EXPECT_EQ(state->bannerVersion(), "1.4.0") << "the check started before the announcement is older";
    EXPECT_FALSE(state->manualCheckRunning());

    state.reset();
    // Destroying the state removes its listener for announcements.
    EXPECT_EQ(bridge.listenerCount(kAvailable), 0);
}

TEST_F(UpdateStateTest, ADismissedVersionStaysHiddenAcrossRestartsWhileANewerOneShows)
{
    {
        auto state = makeState();
        state->start();
        bridge.send(kAvailable, "1.2.0");
        // Dismissing writes "1" under a key ending in the version, so the dismissal survives a new
        // state on the same storage.
        state->dismiss();
        EXPECT_EQ(state->bannerVersion(), "");
        EXPECT_EQ(local.getItem("orvik_update_dismissed_1.2.0"), "1");
    }
    auto restarted = makeState();
    restarted->start();
    bridge.send(kAvailable, "1.2.0");
    EXPECT_EQ(restarted->bannerVersion(), "") << "after a restart";
    // A newer version shows, and announcing the dismissed one again hides the banner.
    bridge.send(kAvailable, "1.2.1");
    EXPECT_EQ(restarted->bannerVersion(), "1.2.1");
    bridge.send(kAvailable, "1.2.0");
    EXPECT_EQ(restarted->bannerVersion(), "");
}

TEST_F(UpdateStateTest, DismissingWithAStoreThatCannotWriteHidesTheBannerForThisRunOnly)
{
    // With a store that refuses writes, the dismissal lives only in memory until a fresh offer of
    // the same version clears it.
    orvik::test::FlakyStorage broken;
    broken.writable = false;
    auto state = makeState(&bridge, broken);
    state->start();
    bridge.send(kAvailable, "1.2.0");
    state->dismiss();
    EXPECT_EQ(state->bannerVersion(), "");
    bridge.send(kAvailable, "1.2.0");
    EXPECT_EQ(state->bannerVersion(), "1.2.0") << "a new offer clears the run's dismissal";
}

TEST_F(UpdateStateTest, WithoutANativeLayerNothingIsCheckedAndTheAnswerIsNoEndpoint)
{
    // Without a bridge, start arms no timers, and checkNow answers NoEndpoint at once without a
    // running manual check.
    auto state = makeState(nullptr, local);
    state->start();
    timers.advance(2 * UpdateState::kCheckIntervalMs);
    EXPECT_EQ(timers.running(), 0);
    EXPECT_FALSE(state->lastResult());
    state->checkNow();
    EXPECT_EQ(state->lastResult()->kind, CheckResult::Kind::NoEndpoint);
    EXPECT_FALSE(state->manualCheckRunning());
    EXPECT_EQ(updateRowText(*state, en), "Automatic updates are not configured");
}

TEST_F(UpdateStateTest, TheRowSaysWhatTheLastCheckFoundAndLocksItsButtonWhileChecking)
{
    bridge.hold(kCheck);
    auto state = makeState();
    std::unique_ptr<QWidget> row(makeUpdateRow(*state, en, nullptr));
    auto *status = row->findChild<QLabel *>("updateRowStatus");
    auto *button = row->findChild<QPushButton *>("checkForUpdatesButton");
    ASSERT_TRUE(status && button);
    EXPECT_EQ(button->accessibleName(), "Check for updates");
    EXPECT_EQ(status->text(), "Not checked yet");

    const struct {
        orvik::bridge::Result answer;
        const char *text;
    } cases[] = {
        {QJsonValue("available:1.2.0"), "Orvik 1.2.0 is available"},
        {QJsonValue("no_update"), "Orvik is up to date"},
        {QJsonValue("no_endpoint"), "Automatic updates are not configured"},
        {QJsonValue("available:"), "Couldn't check for updates"},
        {std::unexpected(QString("update check failed: no route")), "Couldn't check for updates"},
    };
    for (const auto &c : cases) {
        timers.advance(1);
        // The first click starts a manual check and locks the button. The second click and
        // checkNow add no call while it runs.
        button->click();
        EXPECT_EQ(status->text(), "Checking…");
        EXPECT_FALSE(button->isEnabled());
        button->click();
        state->checkNow();
        EXPECT_EQ(bridge.heldCount(), 1) << "one manual check at a time";
        // A failed call with an error string gives the same text as a malformed answer.
        bridge.answerHeld(0, c.answer);
        EXPECT_EQ(status->text(), c.text);
        EXPECT_TRUE(button->isEnabled());
    }

    const i18n::Translator he(QStringLiteral("he"));
    // The announcement before start is ignored; after start the row reports 1.2.0 as available.
    bridge.send(kAvailable, "1.2.0");
    state->start();
    bridge.send(kAvailable, "1.2.0");
    const QString hebrew = updateRowText(*state, he);
    // The Hebrew row must contain the version wrapped by i18n::isolated.
    EXPECT_TRUE(hebrew.contains(i18n::isolated("1.2.0"))) << "the version keeps its direction in Hebrew";
    EXPECT_NE(hebrew, updateRowText(*state, en));
}

}  // namespace
