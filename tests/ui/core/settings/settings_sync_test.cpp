// Settings synchronisation: the wire mapping, the coordinator's debounce and
// generations on hand-driven timers, and the whole sync against a real local
// backend.

#include "tests/backend/backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/ui/support/manual_timers.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/settings/settings_sync.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>

using namespace orvik::ui;
using orvik::backend::testing::LocalBackend;
using orvik::test::ManualTimers;
using orvik::test::spin_until;

namespace {

SyncedSettings defaults()
{
    return syncedSettingsOf(defaultSettings());
}

SyncedSettings withMode(const QString &mode)
{
    SyncedSettings s = defaults();
    s.mode = mode;
    return s;
}

QJsonObject wireOf(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// ---------------------------------------------------------------- wire form

TEST(SyncedSettingsWire, MapsModesAndOutputLanguagesBothWays)
{
    const auto local = syncedSettingsFromWire(wireOf(R"({"mode":"clean_writing","input_language":"he",
        "output_language":"fr","paste_behavior":"preview","auto_copy":false,"hotkey":"Ctrl+Shift+K"})"));
    ASSERT_TRUE(local) << local.error().toStdString();
    EXPECT_EQ(*local, (SyncedSettings{"clean", "he", "French", "preview", false, "Ctrl+Shift+K"}));

    const auto wire = syncedSettingsToWire({"transcribe_only", "ru", "Hebrew", "clipboard", true, "shift+alt+k"});
    ASSERT_TRUE(wire) << wire.error().toStdString();
    EXPECT_EQ(*wire, wireOf(R"({"mode":"exact_dictation","input_language":"ru","output_language":"he",
        "paste_behavior":"clipboard","auto_copy":true,"hotkey":"Alt+Shift+K"})"));
    // Values outside the mappings pass unchanged.
    EXPECT_EQ(wire->value("mode"), QJsonValue("exact_dictation"));
    EXPECT_EQ(syncedSettingsToWire(withMode("translate"))->value("mode"), QJsonValue("translate"));
    const auto portuguese = syncedSettingsFromWire(wireOf(R"({"mode":"translate","input_language":"auto",
        "output_language":"pt","paste_behavior":"direct","hotkey":"Alt+Space"})"));
    ASSERT_TRUE(portuguese);
    EXPECT_EQ(portuguese->outputLanguage, "pt");
    EXPECT_TRUE(portuguese->autoCopy);  // missing auto_copy
}

TEST(SyncedSettingsWire, RefusesAnswersWithMissingOrUnacceptableValues)
{
    const struct {
        const char *wire;
        const char *error;
    } cases[] = {
        {R"({"input_language":"en","output_language":"en","paste_behavior":"direct","hotkey":"Alt+Space"})",
         "mode must be one of: clean, transcribe_only, translate"},
        {R"({"mode":"dictate","input_language":"en","output_language":"en","paste_behavior":"direct",
             "hotkey":"Alt+Space"})",
         "mode must be one of: clean, transcribe_only, translate"},
        {R"({"mode":"clean_writing","input_language":"xx","output_language":"en","paste_behavior":"direct",
             "hotkey":"Alt+Space"})",
         "inputLanguage must be one of: auto, en, he, ru, es, fr, de, pt, zh, ja"},
        {R"({"mode":"clean_writing","input_language":"en","output_language":" ","paste_behavior":"direct",
             "hotkey":"Alt+Space"})",
         "outputLanguage must be non-empty"},
        {R"({"mode":"clean_writing","input_language":"en","output_language":"en","paste_behavior":"type",
             "hotkey":"Alt+Space"})",
         "pasteBehavior must be one of: preview, direct, clipboard"},
        {R"({"mode":"clean_writing","input_language":"en","output_language":"en","paste_behavior":"direct"})",
         "hotkey must be a string"},
    };
    for (const auto &c : cases) {
        const auto outcome = syncedSettingsFromWire(wireOf(c.wire));
        ASSERT_FALSE(outcome) << c.wire;
        EXPECT_EQ(outcome.error(), QString::fromUtf8(c.error)) << c.wire;
    }
    EXPECT_FALSE(syncedSettingsToWire(withMode("exact")));
}

// ---------------------------------------------------------------- coordinator

// A coordinator whose requests the test answers by hand.
struct CoordinatorRig {
    struct Put {
        QString token;
        SyncedSettings settings;
        std::function<void(bool)> done;
    };

    ManualTimers timers;
    std::optional<QString> stored;
    std::vector<Put> puts;
    int successes = 0;
    int failures = 0;
    SettingsSyncCoordinator coordinator{
        SettingsSyncOperations{
            .putSettings =
                [this](const QString &token, const SyncedSettings &s, std::function<void(bool)> done) {
                    puts.push_back({token, s, std::move(done)});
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
        coordinator.startSessionLoad(token, defaults());
        ASSERT_TRUE(coordinator.completeSessionLoad(token, defaults()));
    }
};

TEST(SettingsSyncCoordinator, RapidChangesGiveOneRequestAfterTheLastPause)
{
    CoordinatorRig rig;
    rig.loaded();
    rig.coordinator.settingsChanged("tok", withMode("transcribe_only"));
    rig.timers.advance(300);
    rig.coordinator.settingsChanged("tok", withMode("translate"));
    rig.timers.advance(300);
    rig.coordinator.settingsChanged(" tok ", withMode("transcribe_only"));
    rig.timers.advance(799);
    EXPECT_TRUE(rig.puts.empty());
    rig.timers.advance(1);
    ASSERT_EQ(rig.puts.size(), 1u);
    EXPECT_EQ(rig.puts[0].settings, withMode("transcribe_only"));
    EXPECT_EQ(rig.puts[0].token, "tok");

    rig.puts[0].done(true);
    EXPECT_EQ(rig.successes, 1);
    EXPECT_EQ(rig.stored, syncedSettingsSignature(withMode("transcribe_only")));
    rig.timers.advance(5000);
    EXPECT_EQ(rig.puts.size(), 1u);
}

TEST(SettingsSyncCoordinator, ChangeBackToTheAcknowledgedValuesCancelsThePendingSave)
{
    CoordinatorRig rig;
    rig.loaded();
    rig.coordinator.settingsChanged("tok", withMode("translate"));
    rig.timers.advance(400);
    rig.coordinator.settingsChanged("tok", defaults());
    EXPECT_FALSE(rig.coordinator.savePending());
    EXPECT_EQ(rig.timers.running(), 0);
    rig.timers.advance(5000);
    EXPECT_TRUE(rig.puts.empty());
}

TEST(SettingsSyncCoordinator, ChangeDuringTheFirstLoadWinsOverTheService)
{
    CoordinatorRig rig;
    rig.coordinator.startSessionLoad("tok", defaults());
    rig.coordinator.settingsChanged("tok", withMode("translate"));
    rig.timers.advance(5000);
    EXPECT_TRUE(rig.puts.empty());  // nothing goes before the load answers

    SyncedSettings server = defaults();
    server.hotkey = "Ctrl+K";
    EXPECT_FALSE(rig.coordinator.completeSessionLoad("tok", server));
    EXPECT_EQ(rig.stored, syncedSettingsSignature(server));
    rig.timers.advance(800);
    ASSERT_EQ(rig.puts.size(), 1u);
    EXPECT_EQ(rig.puts[0].settings, withMode("translate"));
}

TEST(SettingsSyncCoordinator, ChangeDuringAFailedLoadIsSentAnyway)
{
    CoordinatorRig rig;
    rig.coordinator.startSessionLoad("tok", defaults());
    rig.coordinator.settingsChanged("tok", withMode("translate"));
    rig.coordinator.failSessionLoad("tok");
    rig.timers.advance(800);
    ASSERT_EQ(rig.puts.size(), 1u);
    EXPECT_EQ(rig.puts[0].settings, withMode("translate"));
}

TEST(SettingsSyncCoordinator, UnacknowledgedChangeFromAnEarlierRunIsPushedAfterTheLoad)
{
    CoordinatorRig rig;
    rig.stored = syncedSettingsSignature(defaults());    // what the service held last time
    const SyncedSettings local = withMode("translate");  // changed, but the save failed
    rig.coordinator.startSessionLoad("tok", local);
    EXPECT_FALSE(rig.coordinator.completeSessionLoad("tok", defaults()));
    rig.timers.advance(800);
    ASSERT_EQ(rig.puts.size(), 1u);
    EXPECT_EQ(rig.puts[0].settings, local);

    // Without a stored signature the local values count as acknowledged.
    CoordinatorRig fresh;
    fresh.coordinator.startSessionLoad("tok", local);
    EXPECT_TRUE(fresh.coordinator.completeSessionLoad("tok", defaults()));
}

TEST(SettingsSyncCoordinator, OneRequestInFlightAndFailuresAreNotResentOnTheirOwn)
{
    CoordinatorRig rig;
    rig.loaded();
    rig.coordinator.settingsChanged("tok", withMode("translate"));
    rig.timers.advance(800);
    ASSERT_EQ(rig.puts.size(), 1u);

    // A change while the request runs waits for its answer.
    rig.coordinator.settingsChanged("tok", withMode("transcribe_only"));
    rig.coordinator.flushPending();
    rig.timers.advance(5000);
    ASSERT_EQ(rig.puts.size(), 1u);

    rig.puts[0].done(false);
    EXPECT_EQ(rig.failures, 1);
    EXPECT_EQ(rig.stored, syncedSettingsSignature(defaults()));
    rig.timers.advance(800);
    ASSERT_EQ(rig.puts.size(), 2u);
    EXPECT_EQ(rig.puts[1].settings, withMode("transcribe_only"));
    rig.puts[1].done(false);
    EXPECT_EQ(rig.failures, 2);
    rig.timers.advance(60'000);
    EXPECT_EQ(rig.puts.size(), 2u);  // the failed values wait for the next change

    rig.coordinator.settingsChanged("tok", withMode("translate"));
    rig.coordinator.flushPending();  // the window is being hidden: no pause
    ASSERT_EQ(rig.puts.size(), 3u);
}

TEST(SettingsSyncCoordinator, AnswersFromAnEndedSessionChangeNothing)
{
    for (const bool succeeded : {true, false}) {
        SCOPED_TRACE(succeeded);
        CoordinatorRig rig;
        rig.loaded();
        const std::optional<QString> storedBefore = rig.stored;
        rig.coordinator.settingsChanged("tok", withMode("translate"));
        rig.timers.advance(800);
        ASSERT_EQ(rig.puts.size(), 1u);

        rig.coordinator.stop();  // signed out while the request runs
        rig.puts[0].done(succeeded);
        EXPECT_EQ(rig.successes + rig.failures, 0);
        EXPECT_EQ(rig.stored, storedBefore);

        // Nor does a change tagged with the old session's token.
        rig.coordinator.settingsChanged("tok", withMode("transcribe_only"));
        rig.timers.advance(5000);
        EXPECT_EQ(rig.puts.size(), 1u);
    }
}

TEST(SettingsSyncCoordinator, LoadAnswerForAnotherTokenIsIgnored)
{
    CoordinatorRig rig;
    rig.coordinator.startSessionLoad("new", defaults());
    EXPECT_FALSE(rig.coordinator.completeSessionLoad("old", withMode("translate")));
    EXPECT_FALSE(rig.coordinator.loaded());
    rig.coordinator.failSessionLoad("old");
    EXPECT_FALSE(rig.coordinator.loaded());
    EXPECT_TRUE(rig.coordinator.completeSessionLoad("new", withMode("translate")));
}

// ---------------------------------------------------------------- against the backend

struct SyncRig {
    LocalBackend backend;
    QNetworkAccessManager network;
    MemoryStorage storage;
    ManualTimers timers;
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

TEST(SettingsSync, LoadsTheAccountsValuesAndSendsLaterChanges)
{
    SyncRig rig;
    const std::string token = rig.backend.sign_in("ada@example.com");
    ASSERT_EQ(
        rig.backend.put_json("/api/desktop/settings", {{"mode", "clean_writing"}, {"output_language", "fr"}}, token)
            .status,
        200);

    rig.sync.startLoad(QString::fromStdString(token), defaults());
    ASSERT_TRUE(spin_until([&] { return !rig.applied.empty(); }));
    SyncedSettings expected = defaults();
    expected.outputLanguage = "French";
    EXPECT_EQ(rig.applied.back(), expected);
    EXPECT_EQ(rig.storage.getItem(keys::kSettingsAcked), syncedSettingsSignature(expected));

    // The same service spelled differently keeps the session's sync.
    rig.sync.setBackendUrl(QString::fromStdString(rig.backend.url()) + "/");
    SyncedSettings changed = expected;
    changed.mode = "transcribe_only";
    changed.outputLanguage = "Hebrew";
    rig.sync.settingsChanged(QString::fromStdString(token), changed);
    rig.timers.advance(800);
    ASSERT_TRUE(
        spin_until([&] { return rig.storage.getItem(keys::kSettingsAcked) == syncedSettingsSignature(changed); }));
    const auto held = rig.backend.get("/api/desktop/settings", token);
    EXPECT_EQ(held.json["settings"]["mode"], "exact_dictation");
    EXPECT_EQ(held.json["settings"]["output_language"], "he");
    EXPECT_TRUE(rig.sync.notice().isEmpty());
}

TEST(SettingsSync, FailuresOnlySetTheNotice)
{
    SyncRig rig;
    QStringList notices;
    QObject::connect(&rig.sync, &SettingsSync::noticeChanged, [&](const QString &n) { notices << n; });

    rig.sync.startLoad("not-a-session", defaults());
    ASSERT_TRUE(spin_until([&] { return !rig.sync.notice().isEmpty(); }));
    EXPECT_EQ(rig.sync.notice(), QString::fromUtf8(kSyncLoadFailedNotice));
    EXPECT_TRUE(rig.applied.empty());

    // The session expired between the load and the save.
    rig.sync.settingsChanged("not-a-session", withMode("translate"));
    rig.timers.advance(800);
    ASSERT_TRUE(spin_until([&] { return rig.sync.notice() == QString::fromUtf8(kSyncSaveFailedNotice); }));
    EXPECT_FALSE(rig.storage.getItem(keys::kSettingsAcked));

    rig.sync.stop();
    EXPECT_TRUE(rig.sync.notice().isEmpty());
    EXPECT_EQ(notices.size(), 3);
}

TEST(SettingsSync, LoadOvertakenByASignOutIsIgnored)
{
    SyncRig rig;
    const std::string token = rig.backend.sign_in("ada@example.com");
    rig.backend.put_json("/api/desktop/settings", {{"mode", "translate"}}, token);
    rig.sync.startLoad(QString::fromStdString(token), defaults());
    rig.sync.stop();
    spin_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(rig.applied.empty());
    EXPECT_FALSE(rig.storage.getItem(keys::kSettingsAcked));
}

}  // namespace
