// Settings synchronisation as a whole, against a real local backend.

#include "tests/backend/backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/ui/core/settings/synced_values.h"
#include "tests/ui/support/manual_timers.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/settings/settings_sync.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QNetworkAccessManager>

using namespace orvik::ui;
using orvik::backend::testing::LocalBackend;
using orvik::test::defaultSynced;
using orvik::test::ManualTimers;
using orvik::test::spin_until;
using orvik::test::syncedWithMode;

namespace {

// Wires a SettingsSync to a real local backend, in-memory storage and hand-driven timers, and
// records every set of values it applies from the service.
struct SyncRig {
    LocalBackend backend;
    QNetworkAccessManager network;
    MemoryStorage storage;
    ManualTimers timers;
    // Members are built in declaration order, so backend, network, storage and timers exist before
    // sync takes them.
    SettingsSync sync{network, storage, QString::fromStdString(backend.url()), timers.factory()};
    std::vector<SyncedSettings> applied;

    SyncRig()
    {
        QObject::connect(&sync, &SettingsSync::remoteSettingsReceived,
                         [this](const SyncedSettings &s) { applied.push_back(s); });
    }
    bool settled()
    {
        return spin_until([this] { return !sync.coordinator().saveInFlight(); });
    }
};

// A signed-in account whose service holds French as the output language.
struct AccountRig : SyncRig {
    AccountRig()
    {
        // The base and token are set up before this body runs, so the signed-in token already
        // exists here. The service's "clean_writing" reads locally as the default "clean", so held
        // differs from the defaults only in its output language.
        EXPECT_EQ(
            backend.put_json("/api/desktop/settings", {{"mode", "clean_writing"}, {"output_language", "fr"}}, token)
                .status,
            200);
        held.outputLanguage = "French";
    }
    // Loads the account's values and waits until they are applied.
    bool loaded()
    {
        // The defaults are the local values at load start. The result is spin_until's, false if
        // nothing was applied in time.
        sync.startLoad(QString::fromStdString(token), defaultSynced());
        return spin_until([this] { return !applied.empty(); });
    }

    std::string token = backend.sign_in("ada@example.com");
    SyncedSettings held = defaultSynced();
};

TEST(SettingsSync, LoadsTheAccountsValuesAndAcknowledgesThem)
{
    AccountRig rig;
    ASSERT_TRUE(rig.loaded());
    // The applied values equal held, their signature is stored under kSettingsAcked, and no notice
    // is set.
    EXPECT_EQ(rig.applied.back(), rig.held);
    EXPECT_EQ(rig.storage.getItem(keys::kSettingsAcked), syncedSettingsSignature(rig.held));
    EXPECT_TRUE(rig.sync.notice().isEmpty());
}

TEST(SettingsSync, SendsALaterChangeEvenAfterTheSameServiceIsSpelledDifferently)
{
    // The same service spelled differently keeps the session's sync.
    AccountRig rig;
    ASSERT_TRUE(rig.loaded());
    const std::string &token = rig.token;
    // A trailing slash on the same address does not end the session, so the later change is still
    // sent.
    rig.sync.setBackendUrl(QString::fromStdString(rig.backend.url()) + "/");
    SyncedSettings changed = rig.held;
    changed.mode = "transcribe_only";
    changed.outputLanguage = "Hebrew";
    rig.sync.settingsChanged(QString::fromStdString(token), changed);
    rig.timers.advance(800);
    ASSERT_TRUE(
        spin_until([&] { return rig.storage.getItem(keys::kSettingsAcked) == syncedSettingsSignature(changed); }));
    const auto held = rig.backend.get("/api/desktop/settings", token);
    // The service holds the change in its own names, exact_dictation and he.
    EXPECT_EQ(held.json["settings"]["mode"], "exact_dictation");
    EXPECT_EQ(held.json["settings"]["output_language"], "he");
    EXPECT_TRUE(rig.sync.notice().isEmpty());
}

// A sync whose session the service does not know, noting each notice.
struct RefusedRig : SyncRig {
    RefusedRig()
    {
        // Records each noticeChanged emission, including the empty one sent when the notice
        // clears.
        QObject::connect(&sync, &SettingsSync::noticeChanged, [this](const QString &n) { notices << n; });
    }
    bool loadFailed()
    {
        // The backend knows no such session, so the load is refused.
        sync.startLoad("not-a-session", defaultSynced());
        return spin_until([this] { return !sync.notice().isEmpty(); });
    }

    QStringList notices;
};

TEST(SettingsSync, AFailedLoadOnlySetsTheNotice)
{
    RefusedRig rig;
    ASSERT_TRUE(rig.loadFailed());
    EXPECT_EQ(rig.sync.notice(), QString::fromUtf8(kSyncLoadFailedNotice));
    EXPECT_TRUE(rig.applied.empty());
    // A refused load applies nothing and emits its notice exactly once.
    EXPECT_EQ(rig.notices, QStringList{QString::fromUtf8(kSyncLoadFailedNotice)});
}

TEST(SettingsSync, AFailedSaveOnlySetsTheNotice)
{
    // The session expired between the load and the save.
    RefusedRig rig;
    ASSERT_TRUE(rig.loadFailed());
    // Changes are still sent after a failed load. The refusal replaces the notice and stores no
    // acknowledgement, giving two notices in all.
    rig.sync.settingsChanged("not-a-session", syncedWithMode("translate"));
    rig.timers.advance(800);
    ASSERT_TRUE(spin_until([&] { return rig.sync.notice() == QString::fromUtf8(kSyncSaveFailedNotice); }));
    EXPECT_FALSE(rig.storage.getItem(keys::kSettingsAcked));
    EXPECT_EQ(rig.notices.size(), 2);
}

TEST(SettingsSync, StoppingClearsTheNotice)
{
    RefusedRig rig;
    ASSERT_TRUE(rig.loadFailed());
    rig.sync.stop();
    EXPECT_TRUE(rig.sync.notice().isEmpty());
    // stop clears the notice and emits the empty text as a change.
    EXPECT_EQ(rig.notices, (QStringList{QString::fromUtf8(kSyncLoadFailedNotice), QString()}));
}

TEST(SettingsSync, LoadOvertakenByASignOutIsIgnored)
{
    SyncRig rig;
    const std::string token = rig.backend.sign_in("ada@example.com");
    rig.backend.put_json("/api/desktop/settings", {{"mode", "translate"}}, token);
    rig.sync.startLoad(QString::fromStdString(token), defaultSynced());
    // stop comes before the load is answered, so the answer is dropped.
    rig.sync.stop();
    // The predicate never holds, so this waits the full 300 ms for the answer to arrive.
    spin_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(rig.applied.empty());
    EXPECT_FALSE(rig.storage.getItem(keys::kSettingsAcked));
}

}  // namespace
