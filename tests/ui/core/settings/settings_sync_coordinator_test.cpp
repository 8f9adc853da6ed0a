// The settings sync coordinator's debounce, acknowledgements and session
// checks, on hand-driven timers with requests the test answers.

#include "tests/support/qt_printers.h"
#include "tests/ui/core/settings/synced_values.h"
#include "tests/ui/support/manual_timers.h"
#include "ui/core/settings/settings.h"
#include "ui/core/settings/settings_sync_coordinator.h"
#include "ui/core/settings/synced_settings.h"

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::defaultSynced;
using orvik::test::ManualTimers;
using orvik::test::syncedWithMode;

namespace {

// A coordinator whose requests the test answers by hand.
struct CoordinatorRig {
    // One recorded request. Its done answers it through saveAnswered, so each test chooses when a
    // request ends and whether it succeeded.
    struct Put {
        QString token;
        SyncedSettings settings;
        std::function<void(bool)> done;
    };

    ManualTimers timers;
    // Stands for the persisted acknowledged signature. The coordinator reads it through
    // loadAckedSignature and writes it through storeAckedSignature; nullopt means none was ever
    // stored.
    std::optional<QString> stored;
    std::vector<Put> puts;
    int successes = 0;
    int failures = 0;
    // Members are built in declaration order, so this comes after timers, whose factory it takes,
    // and after every member its callbacks touch.
    SettingsSyncCoordinator coordinator{
        SettingsSyncOperations{
            .putSettings =
                [this](const QString &token, const SyncedSettings &s) {
                    // The answer callback reaches the coordinator only when the test calls done,
                    // by which time construction is complete.
                    puts.push_back({token, s, [this](bool succeeded) { coordinator.saveAnswered(succeeded); }});
                },
            .onSaveSuccess = [this] { ++successes; },
            .onSaveFailure = [this] { ++failures; },
            .loadAckedSignature = [this] { return stored; },
            .storeAckedSignature = [this](const QString &signature) { stored = signature; },
        },
        timers.factory()};

    // A session whose first load brought the defaults.
    void loaded(const QString &token = "tok")
    {
        // With the same defaults as local and service values and no stored signature, completing
        // the load is expected to return true.
        coordinator.startSessionLoad(token, defaultSynced());
        ASSERT_TRUE(coordinator.completeSessionLoad(token, defaultSynced()));
    }
};

// Changes at 0, 300 and 600 ms each restart one 800 ms pause. Nothing goes at 1399 ms, and one
// request goes at 1400 ms carrying only the last values. The token " tok " is trimmed to "tok".
TEST(SettingsSyncCoordinator, RapidChangesGiveOneRequestAfterTheLastPause)
{
    CoordinatorRig rig;
    rig.loaded();
    rig.coordinator.settingsChanged("tok", syncedWithMode("transcribe_only"));
    rig.timers.advance(300);
    rig.coordinator.settingsChanged("tok", syncedWithMode("translate"));
    rig.timers.advance(300);
    rig.coordinator.settingsChanged(" tok ", syncedWithMode("transcribe_only"));
    rig.timers.advance(799);
    EXPECT_TRUE(rig.puts.empty());
    rig.timers.advance(1);
    ASSERT_EQ(rig.puts.size(), 1u);
    EXPECT_EQ(rig.puts[0].settings, syncedWithMode("transcribe_only"));
    EXPECT_EQ(rig.puts[0].token, "tok");
}

TEST(SettingsSyncCoordinator, AnAcknowledgedSaveStoresItsSignatureAndSendsNothingMore)
{
    CoordinatorRig rig;
    rig.loaded();
    rig.coordinator.settingsChanged("tok", syncedWithMode("transcribe_only"));
    rig.timers.advance(800);
    ASSERT_EQ(rig.puts.size(), 1u);
    // Success runs the success callback and stores the signature of the values sent, and no
    // further request follows.
    rig.puts[0].done(true);
    EXPECT_EQ(rig.successes, 1);
    EXPECT_EQ(rig.stored, syncedSettingsSignature(syncedWithMode("transcribe_only")));
    rig.timers.advance(5000);
    EXPECT_EQ(rig.puts.size(), 1u);
}

TEST(SettingsSyncCoordinator, ChangeBackToTheAcknowledgedValuesCancelsThePendingSave)
{
    CoordinatorRig rig;
    rig.loaded();
    rig.coordinator.settingsChanged("tok", syncedWithMode("translate"));
    rig.timers.advance(400);
    // These values match the acknowledged signature, so the pending save and its timer are dropped
    // instead of sending the defaults.
    rig.coordinator.settingsChanged("tok", defaultSynced());
    EXPECT_FALSE(rig.coordinator.savePending());
    EXPECT_EQ(rig.timers.running(), 0);
    rig.timers.advance(5000);
    EXPECT_TRUE(rig.puts.empty());
}

TEST(SettingsSyncCoordinator, ChangeDuringTheFirstLoadWinsOverTheService)
{
    CoordinatorRig rig;
    rig.coordinator.startSessionLoad("tok", defaultSynced());
    // While the load runs, changes are held and no request goes even after 5000 ms.
    rig.coordinator.settingsChanged("tok", syncedWithMode("translate"));
    rig.timers.advance(5000);
    EXPECT_TRUE(rig.puts.empty());  // nothing goes before the load answers

    SyncedSettings server = defaultSynced();
    server.hotkey = "Ctrl+K";
    // On completion the service's values become the acknowledged signature and the call returns
    // false. The held local change still goes 800 ms later.
    EXPECT_FALSE(rig.coordinator.completeSessionLoad("tok", server));
    EXPECT_EQ(rig.stored, syncedSettingsSignature(server));
    rig.timers.advance(800);
    ASSERT_EQ(rig.puts.size(), 1u);
    EXPECT_EQ(rig.puts[0].settings, syncedWithMode("translate"));
}

TEST(SettingsSyncCoordinator, ChangeDuringAFailedLoadIsSentAnyway)
{
    CoordinatorRig rig;
    rig.coordinator.startSessionLoad("tok", defaultSynced());
    rig.coordinator.settingsChanged("tok", syncedWithMode("translate"));
    // A failed load also releases the held change, so it is sent after the pause.
    rig.coordinator.failSessionLoad("tok");
    rig.timers.advance(800);
    ASSERT_EQ(rig.puts.size(), 1u);
    EXPECT_EQ(rig.puts[0].settings, syncedWithMode("translate"));
}

TEST(SettingsSyncCoordinator, UnacknowledgedChangeFromAnEarlierRunIsPushedAfterTheLoad)
{
    CoordinatorRig rig;
    rig.stored = syncedSettingsSignature(defaultSynced());     // what the service held last time
    const SyncedSettings local = syncedWithMode("translate");  // changed, but the save failed
    // The stored signature differs from the local values given at load start, so those values
    // count as unacknowledged and are pushed after the load. completeSessionLoad returns false.
    rig.coordinator.startSessionLoad("tok", local);
    EXPECT_FALSE(rig.coordinator.completeSessionLoad("tok", defaultSynced()));
    rig.timers.advance(800);
    ASSERT_EQ(rig.puts.size(), 1u);
    EXPECT_EQ(rig.puts[0].settings, local);
}

TEST(SettingsSyncCoordinator, WithoutAStoredSignatureTheLocalValuesCountAsAcknowledged)
{
    const SyncedSettings local = syncedWithMode("translate");
    CoordinatorRig fresh;
    // With nothing stored, local "translate" becomes the acknowledged value, so nothing is
    // unacknowledged and the call returns true despite the service's differing values.
    fresh.coordinator.startSessionLoad("tok", local);
    EXPECT_TRUE(fresh.coordinator.completeSessionLoad("tok", defaultSynced()));
}

// A loaded session whose save of "translate" is under way.
struct SavingRig : CoordinatorRig {
    SavingRig()
    {
        // Leaves one request for "translate" outstanding, its done not yet called, for the tests
        // below to answer.
        loaded();
        coordinator.settingsChanged("tok", syncedWithMode("translate"));
        timers.advance(800);
        EXPECT_EQ(puts.size(), 1u);
    }
};

TEST(SettingsSyncCoordinator, AChangeWhileARequestRunsWaitsForItsAnswer)
{
    SavingRig rig;
    // At most one request runs at a time: neither flushPending nor 5000 ms sends this change while
    // the first request is unanswered.
    rig.coordinator.settingsChanged("tok", syncedWithMode("transcribe_only"));
    rig.coordinator.flushPending();
    rig.timers.advance(5000);
    EXPECT_EQ(rig.puts.size(), 1u);
}

TEST(SettingsSyncCoordinator, AFailedSaveKeepsTheOldSignatureAndTheWaitingChangeGoesNext)
{
    SavingRig rig;
    rig.coordinator.settingsChanged("tok", syncedWithMode("transcribe_only"));
    // After the failure the acknowledged signature stays that of the defaults. The change that
    // waited goes as a second request after the usual 800 ms.
    rig.puts[0].done(false);
    EXPECT_EQ(rig.failures, 1);
    EXPECT_EQ(rig.stored, syncedSettingsSignature(defaultSynced()));
    rig.timers.advance(800);
    ASSERT_EQ(rig.puts.size(), 2u);
    EXPECT_EQ(rig.puts[1].settings, syncedWithMode("transcribe_only"));
}

TEST(SettingsSyncCoordinator, FailedValuesAreNotResentOnTheirOwn)
{
    // They wait for the next change.
    SavingRig rig;
    rig.puts[0].done(false);
    EXPECT_EQ(rig.failures, 1);
    // No retry timer runs after a failure, so 60 seconds pass with no second request.
    rig.timers.advance(60'000);
    EXPECT_EQ(rig.puts.size(), 1u);
}

TEST(SettingsSyncCoordinator, FlushingSendsAtOnceWithoutThePause)
{
    // As when the window is being hidden.
    SavingRig rig;
    rig.puts[0].done(false);
    rig.coordinator.settingsChanged("tok", syncedWithMode("transcribe_only"));
    // flushPending sends the waiting change at once, with no timer advanced, because no request is
    // outstanding.
    rig.coordinator.flushPending();
    ASSERT_EQ(rig.puts.size(), 2u);
    EXPECT_EQ(rig.puts[1].settings, syncedWithMode("transcribe_only"));
}

TEST(SettingsSyncCoordinator, AnswersFromAnEndedSessionChangeNothing)
{
    // stop ends the session, so a late answer, success or failure, reaches neither callback and
    // leaves the stored signature alone. SCOPED_TRACE labels which outcome failed.
    for (const bool succeeded : {true, false}) {
        SCOPED_TRACE(succeeded);
        SavingRig rig;
        const std::optional<QString> storedBefore = rig.stored;
        rig.coordinator.stop();  // signed out while the request runs
        rig.puts[0].done(succeeded);
        EXPECT_EQ(rig.successes + rig.failures, 0);
        EXPECT_EQ(rig.stored, storedBefore);
    }
}

TEST(SettingsSyncCoordinator, AChangeTaggedWithAnEndedSessionsTokenIsNotSent)
{
    for (const bool succeeded : {true, false}) {
        SCOPED_TRACE(succeeded);
        SavingRig rig;
        rig.coordinator.stop();
        rig.puts[0].done(succeeded);
        // After stop the old token matches no session, so its change is never scheduled.
        rig.coordinator.settingsChanged("tok", syncedWithMode("transcribe_only"));
        rig.timers.advance(5000);
        EXPECT_EQ(rig.puts.size(), 1u);
    }
}

TEST(SettingsSyncCoordinator, LoadAnswerForAnotherTokenIsIgnored)
{
    CoordinatorRig rig;
    rig.coordinator.startSessionLoad("new", defaultSynced());
    // A load answer or failure that carries a token other than the one the load started with is
    // ignored and leaves loaded() false. Only the matching token completes.
    EXPECT_FALSE(rig.coordinator.completeSessionLoad("old", syncedWithMode("translate")));
    EXPECT_FALSE(rig.coordinator.loaded());
    rig.coordinator.failSessionLoad("old");
    EXPECT_FALSE(rig.coordinator.loaded());
    EXPECT_TRUE(rig.coordinator.completeSessionLoad("new", syncedWithMode("translate")));
}

}  // namespace
