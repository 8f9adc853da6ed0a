// The Connected & advanced room: its switches, the service status, the
// two-step reset, the developer options, and the capability view and latency
// panel of developer builds with the pure readings behind them.

#include "recording_host.h"
#include "settings_fixture.h"
#include "ui/core/base/build_config.h"
#include "ui/core/base/storage_keys.h"
#include "ui/features/dictionary/custom_dictionary.h"
#include "ui/features/settings_screens/advanced_room.h"
#include "ui/features/settings_screens/capability_report.h"
#include "ui/features/settings_screens/latency_summary.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace orvik::ui;
using namespace std::chrono_literals;

namespace {

// Parses a JSON literal: an object is returned whole, anything else gives the array's first
// element, so "[1]" yields the number 1 and tests can feed a report that is not an object.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isObject() ? QJsonValue(document.object()) : document.array().at(0);
}

// Stands in for a timer's expiry without waiting: checks it was started, stops it so it cannot
// fire again later, then emits timeout through the meta-object. A failed ASSERT here leaves only
// this helper, not the calling test.
void fire(QTimer *timer)
{
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

}  // namespace

// ---- the capability report --------------------------------------------------

TEST(CapabilityReport, ReadsEachFeatureAndFallsBackFieldByField)
{
    // The defaults are what each field falls back to when the report lacks it or gives it in the
    // wrong form.
    const DesktopIntegrationState defaults = defaultIntegrationState();
    const CapabilityFeature kDefaultTray = defaults.tray;
    // The clipboard default is available with status "available"; its reason text is not pinned.
    EXPECT_EQ(defaults.clipboardCopy, (CapabilityFeature{true, "available", defaults.clipboardCopy.reason}));
    EXPECT_EQ(defaults.configuredHotkey, "Ctrl+Alt+Space");  // this system's default hotkey

    // Each case feeds one tray report and expects a tray result, while the other features must
    // stay at their defaults every time.
    const struct {
        const char *name;
        const char *report;
        CapabilityFeature tray;
    } cases[] = {
        {"not an object", "[1]", kDefaultTray},
        {"feature not an object", R"({"tray": "yes"})", kDefaultTray},
        {"empty feature", R"({"tray": {}})", kDefaultTray},
        {"unknown status keeps the reported reason",
         R"({"tray": {"status": "broken", "reason": " Tray host gone "}})",
         {false, "unsupported", "Tray host gone"}},
        {"a usable feature in the native side's own words is ready",
         R"({"tray": {"available": true, "status": "active", "reason": "Tray icon is registered."}})",
         {true, "available", "Tray icon is registered."}},
        {"available follows the status when not a boolean",
         R"({"tray": {"status": "available", "available": "no"}})",
         {true, "available", kDefaultTray.reason}},
        {"a given boolean wins over the status",
         R"({"tray": {"status": "not_configured", "available": true}})",
         {true, "not_configured", kDefaultTray.reason}},
        {"blank reason",
         R"({"tray": {"status": "not_configured", "reason": "   "}})",
         {false, "not_configured", kDefaultTray.reason}},
    };
    // The cases fix these rules: the reason is trimmed; an unknown status becomes "unsupported"
    // and not available; "active" counts as "available"; a non-boolean available follows the
    // status; a boolean available wins over the status; a blank reason keeps the default reason.
    for (const auto &c : cases) {
        const DesktopIntegrationState state = readIntegrationState(json(c.report));
        EXPECT_EQ(state.tray, c.tray) << c.name;
        EXPECT_EQ(state.directPaste, defaults.directPaste) << c.name;
        EXPECT_EQ(state.secureTokenStorage, defaults.secureTokenStorage) << c.name;
    }

    // The configured hotkey is trimmed, and a value that is not a string falls back to the
    // default.
    EXPECT_EQ(readIntegrationState(json(R"({"globalHotkey": {"configuredHotkey": "  Ctrl+Alt+K "}})")).configuredHotkey,
              "Ctrl+Alt+K");
    EXPECT_EQ(readIntegrationState(json(R"({"globalHotkey": {"configuredHotkey": 5}})")).configuredHotkey,
              "Ctrl+Alt+Space");
}

TEST(CapabilityReport, DescribesAFeatureByItsStateAndAvailability)
{
    const i18n::Translator en(QStringLiteral("en"), HostPlatform::Linux);
    const struct {
        CapabilityFeature feature;
        const char *level;
        const char *description;
    } cases[] = {
        {{true, "available", "Works"}, "Ready", ""},
        {{true, "not_configured", "Partly"}, "Action needed", "Available — Partly"},
        {{true, "unsupported", ""}, "Unavailable", "Available"},
        {{false, "not_configured", "Grant access"}, "Action needed", "Not configured — Grant access"},
        {{false, "unsupported", "No tray host"}, "Unavailable", "Not active — No tray host"},
    };
    // The level follows the status alone: available is Ready, not_configured is Action needed,
    // unsupported is Unavailable. A ready feature has no description; otherwise it is "Available",
    // "Not configured" or "Not active", joined to the reason by " — " when there is one, e.g.
    // {true, unsupported, ""} gives just "Available".
    for (const auto &c : cases) {
        EXPECT_EQ(capabilityLevelText(capabilityLevel(c.feature), en), c.level) << c.feature.status.toStdString();
        EXPECT_EQ(capabilityDescription(c.feature, en), c.description) << c.feature.status.toStdString();
    }
    // The instructions differ per platform; only their opening words are checked.
    EXPECT_TRUE(capabilityInstructions(HostPlatform::Mac, en).startsWith("Open System Settings → Privacy & Security"));
    EXPECT_TRUE(capabilityInstructions(HostPlatform::Linux, en).startsWith("Open Settings → Privacy & security"));
}

// ---- latency ----------------------------------------------------------------

TEST(LatencySummary, MedianP95AndLatestOverTheTimedRecords)
{
    // Builds records with fixed stage timings, so only the end-to-end time and the provider vary.
    const auto timed = [](std::optional<double> ms, const QString &provider = {}) {
        return latencyRecordOf(QDateTime(), {}, StageTimings{.sttMs = 300, .postPassMs = 0, .totalMs = 350}, ms,
                               provider);
    };
    // An empty list and a list without any end-to-end time both give no summary.
    EXPECT_FALSE(summarizeLatency({}));
    EXPECT_FALSE(summarizeLatency({timed(std::nullopt)})) << "no record with an end-to-end time";

    // The untimed record is skipped, leaving 2000, 400 and 900; sorted as 400, 900, 2000 the
    // median is 900 and the p95 index min(2, floor(2.85)) = 2 gives 2000. The latest is the last
    // timed record in list order, the one from deepcheck.
    const auto summary = summarizeLatency({timed(2000), timed(400), timed(std::nullopt), timed(900, "deepcheck")});
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->count, 3);
    EXPECT_EQ(summary->medianMs, 900);
    EXPECT_EQ(summary->p95Ms, 2000);
    EXPECT_EQ(summary->latest.endToEndMs, 900);
    EXPECT_EQ(summary->latest.provider, "deepcheck");

    const i18n::Translator en(QStringLiteral("en"), HostPlatform::Linux);
    // A 900 ms median falls in the Normal band checked at the end of the next test.
    EXPECT_EQ(latencyVerdict(summary->medianMs, en), "Normal");
    EXPECT_EQ(formatLatency(summary->p95Ms, en), "2.00 s");

    QList<LatencyRecord> twenty;
    for (int i = 1; i <= 20; ++i)
        twenty.append(timed(i * 100));
    // For 100 to 2000 in steps of 100 the median is 1100, element 10 of 20, the upper of the two
    // middle values rather than their average; the p95 index min(19, 19) gives 2000.
    EXPECT_EQ(summarizeLatency(twenty)->medianMs, 1100);
    EXPECT_EQ(summarizeLatency(twenty)->p95Ms, 2000) << "index min(n-1, floor(0.95 n))";
}

TEST(LatencySummary, RecordsTakeTheNetworkTimeFromWhatTheServiceSpent)
{
    // The receipt's audioInMemoryMs is copied into every record whatever its timings.
    const QJsonObject receipt{{"audioInMemoryMs", 812.0}, {"audioRetentionPolicy", "none"}};
    // The network time is the end-to-end time minus the stage total, floored at zero, e.g. 1000 −
    // 700 = 300; no timings, a zero total or no usable end-to-end time give none.
    const struct {
        const char *name;
        std::optional<StageTimings> timings;
        std::optional<double> endToEnd;
        std::optional<double> network;
    } cases[] = {
        {"end-to-end minus the stage total", StageTimings{.totalMs = 700}, 1000, 300},
        {"floored at zero", StageTimings{.totalMs = 1200}, 1000, 0},
        {"no stage timings", std::nullopt, 1000, std::nullopt},
        {"a total of zero", StageTimings{.sttMs = 5, .totalMs = 0}, 1000, std::nullopt},
        {"no end-to-end time", StageTimings{.totalMs = 700}, std::nullopt, std::nullopt},
        {"a negative end-to-end time counts as none", StageTimings{.totalMs = 700}, -5, std::nullopt},
    };
    for (const auto &c : cases) {
        const LatencyRecord record = latencyRecordOf(QDateTime(), receipt, c.timings, c.endToEnd, {});
        EXPECT_EQ(record.networkMs, c.network) << c.name;
        EXPECT_EQ(record.audioInMemoryMs, 812.0) << c.name;
        // An empty provider is recorded as "unknown".
        EXPECT_EQ(record.provider, "unknown") << c.name;
    }
    // A negative end-to-end time is dropped even when there are no stage timings.
    EXPECT_FALSE(latencyRecordOf(QDateTime(), {}, std::nullopt, -1, "x").endToEndMs);

    QList<LatencyRecord> kept;
    // Twenty-five records go into a list capped at kLatencyRecordLimit; the oldest are dropped
    // from the front, so a first kept value of 5 implies a cap of 20.
    for (int i = 0; i < 25; ++i)
        keepLatencyRecord(kept, latencyRecordOf(QDateTime(), {}, std::nullopt, i, {}));
    ASSERT_EQ(kept.size(), kLatencyRecordLimit);
    EXPECT_EQ(kept.first().endToEndMs, 5) << "the oldest go first";
    EXPECT_EQ(kept.last().endToEndMs, 24);
}

TEST(LatencySummary, TimesReadInMillisecondsBelowASecondAndSecondsFromOne)
{
    const i18n::Translator en(QStringLiteral("en"), HostPlatform::Linux);
    const i18n::Translator ru(QStringLiteral("ru"), HostPlatform::Linux);
    // Below a second the time is rounded to whole milliseconds (999.4 gives "999 ms"); from 1000
    // it is seconds to two decimals (2345 gives "2.35 s"). No value gives a dash, and with
    // positiveOnly set so do zero and negative values.
    const struct {
        std::optional<double> ms;
        bool positiveOnly;
        const char *english;
    } cases[] = {
        {0, false, "0 ms"},      {412.4, false, "412 ms"}, {999.4, false, "999 ms"},
        {1000, false, "1.00 s"}, {2345, false, "2.35 s"},  {std::nullopt, false, "—"},
        {0, true, "—"},          {-3, true, "—"},          {87.6, true, "88 ms"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatLatency(c.ms, en, c.positiveOnly), c.english) << c.english;
    // The unit is translated along with the language.
    EXPECT_EQ(formatLatency(412.4, ru), "412 мс");

    const struct {
        double median;
        const char *verdict;
    } verdicts[] = {{0, "Snappy"}, {599, "Snappy"}, {600, "Normal"}, {1499, "Normal"}, {1500, "Slower than usual"}};
    for (const auto &v : verdicts)
        EXPECT_EQ(latencyVerdict(v.median, en), v.verdict) << v.median;
}

// ---- the room ---------------------------------------------------------------

struct AdvancedRoomTest : orvik::test::SettingsFixture {};

TEST_F(AdvancedRoomTest, ResetAsksTwiceRevertsAfterFourSecondsAndKeepsTheTerms)
{
    // Voice commands start off so the reset can be seen to bring back their default of on.
    start([](DesktopSettings &s) { s.voiceCommandsEnabled = false; });
    // Terms and their categories are stored first: the reset must clear the categories but keep
    // the terms.
    saveTerms(local, {"Kubernetes", "Orvik"});
    saveCategories(local, {{"Kubernetes", "tech"}});
    QWidget *room = openRoom("connectedAdvanced");
    auto *button = room->findChild<QPushButton *>("resetSettingsButton");
    auto *warning = room->findChild<QLabel *>("resetWarning");
    // The revert timer is found by object name so the test can fire it instead of waiting four
    // seconds.
    auto *revert = room->findChild<QTimer *>("resetRevertTimer");
    ASSERT_TRUE(button && warning && revert);
    screen->show();
    // A reload request is how a reset that really ran shows up; an armed reset that lapses must
    // not emit one.
    QSignalSpy reload(controller.get(), &MainController::reloadRequested);

    EXPECT_EQ(button->text(), "Reset all settings");
    EXPECT_FALSE(warning->isVisible());
    // The first press only arms the reset: text, accessible name and the danger property change,
    // the warning shows and the 4000 ms timer starts.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Click again to confirm reset");
    EXPECT_EQ(button->accessibleName(), "Click again to confirm reset");
    EXPECT_TRUE(button->property("danger").toBool());
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), "This will clear all local settings.");
    EXPECT_EQ(revert->interval(), 4000);

    fire(revert);  // four seconds without a second press
    EXPECT_EQ(button->text(), "Reset all settings");
    EXPECT_FALSE(button->property("danger").toBool());
    EXPECT_FALSE(warning->isVisible());
    EXPECT_TRUE(reload.isEmpty());
    EXPECT_TRUE(local.getItem(keys::kSettings));

    // Two presses in a row: the first arms, the second confirms within the window and emits
    // exactly one reload.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(reload.size(), 1);
    EXPECT_FALSE(local.getItem(keys::kSettings));
    EXPECT_FALSE(local.getItem(keys::kDictionaryCategories));
    EXPECT_EQ(loadTerms(local), QStringList({"Kubernetes", "Orvik"}));
    EXPECT_TRUE(loadSettings(local).voiceCommandsEnabled) << "the defaults are back";
}

TEST_F(AdvancedRoomTest, SwitchesShowAndWriteTheStoredSettings)
{
    start();
    QWidget *room = openRoom("connectedAdvanced");
    // Each case pairs a checkbox's label and hint with the DesktopSettings flag it controls,
    // through a member pointer.
    const struct {
        const char *name;
        const char *hint;
        bool DesktopSettings::*field;
    } cases[] = {
        {"Live transcript (experimental)",
         "Text appears while you speak instead of at the end. Live dictations aren't saved to History.",
         &DesktopSettings::streamingTranscription},
        {"Voice commands", "Turn off to dictate those words literally.", &DesktopSettings::voiceCommandsEnabled},
        {"Quiet setting", "Hides tips and extras — just dictate and paste.", &DesktopSettings::quietModeEnabled},
        {"Show more rewrite options by default", "Always show the additional rewrite options with transcripts.",
         &DesktopSettings::showAdvancedSmartTransforms},
    };
    for (const auto &c : cases) {
        auto *box = find<QCheckBox>(room, c.name);
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->accessibleDescription(), c.hint) << c.name;
        // Reading the stored value first keeps the test independent of each flag's default.
        const bool before = loadSettings(local).*(c.field);
        EXPECT_EQ(box->isChecked(), before) << c.name;
        box->click();
        // One click writes both to local storage and to the controller's settings.
        EXPECT_EQ(loadSettings(local).*(c.field), !before) << c.name;
        EXPECT_EQ(controller->settings().*(c.field), !before) << c.name;
        // A change from elsewhere shows at once.
        controller->updateSettings([&c, before](DesktopSettings &s) { s.*(c.field) = before; });
        EXPECT_EQ(box->isChecked(), before) << c.name;
    }
    // The Telegram panel, the backup view and Compose's entry fill their
    // places, the app suggestion settings follow them.
    auto *telegram = room->findChild<QWidget *>("telegramSlot");
    ASSERT_NE(telegram, nullptr);
    EXPECT_NE(telegram->findChild<QWidget *>("telegramPanel"), nullptr);
    auto *backup = room->findChild<QWidget *>("backupSlot");
    ASSERT_NE(backup, nullptr);
    EXPECT_NE(backup->findChild<QWidget *>("backupView"), nullptr);
    EXPECT_NE(room->findChild<QWidget *>("appSuggestionSettings"), nullptr);
    auto *compose = room->findChild<QWidget *>("composeSlot");
    ASSERT_NE(compose, nullptr);
    EXPECT_NE(compose->findChild<QPushButton *>("openComposeButton"), nullptr);
}

TEST_F(AdvancedRoomTest, ServiceStatusFollowsTheReadinessOfATypedBackend)
{
    if (!developerBuild())
        GTEST_SKIP() << "the backend address is typed by hand only in developer builds";
    start();
    QWidget *room = openRoom("connectedAdvanced");
    auto *status = room->findChild<QLabel *>("serviceStatus");
    auto *url = find<QLineEdit>(room, "Orvik backend URL");
    ASSERT_TRUE(status && url);
    EXPECT_EQ(status->text(), "Unknown");
    EXPECT_EQ(url->text(), controller->settings().backendUrl);
    EXPECT_NE(find<QLineEdit>(room, "Current session token"), nullptr);

    // Listening and then closing yields a local port that nothing serves, so the status has to end
    // up Unreachable.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    url->setText(dead);
    // The field commits on editingFinished, not on every text change, so the signal is emitted by
    // hand after setText.
    Q_EMIT url->editingFinished();
    EXPECT_EQ(loadSettings(local).backendUrl, dead);
    EXPECT_EQ(controller->account().backendUrl(), dead);
    // The reachability check runs asynchronously, so it gets up to five seconds.
    ASSERT_TRUE(orvik::test::spin_until([&] { return status->text() == "Unreachable"; }, 5s))
        << status->text().toStdString();
}

TEST_F(AdvancedRoomTest, CapabilityViewShowsTheReportAndOffersInstructions)
{
    if (!developerBuild())
        GTEST_SKIP() << "ordinary builds have no capability view";
    // The tray's status "broken" is unknown and so reads as unsupported; direct paste needs
    // configuring; the clipboard is ready.
    bridge.answer("get_desktop_integration_state", json(R"({
        "tray": {"available": false, "status": "broken", "reason": "No tray host on this desktop."},
        "directPaste": {"available": false, "status": "not_configured", "reason": "Grant access."},
        "clipboardCopy": {"available": true, "status": "available", "reason": "Fine."}
    })"));
    start();
    QWidget *room = openRoom("connectedAdvanced");
    screen->show();
    // The latency panel stays hidden until some dictation has been timed.
    EXPECT_FALSE(room->findChild<QWidget *>("latencyPanel")->isVisible()) << "no timed dictation yet";

    controller->refreshIntegrationReport();
    // The report arrives asynchronously through the bridge.
    ASSERT_TRUE(orvik::test::spin_until([&] { return !controller->integrationReport().isEmpty(); }));
    QWidget *view = room->findChild<QWidget *>("capabilityView");
    ASSERT_NE(view, nullptr);
    // Only visible labels are collected, so text kept on hidden labels, such as a ready feature's
    // reason, is not counted.
    const auto texts = [view] {
        QStringList out;
        for (QLabel *label : view->findChildren<QLabel *>())
            if (label->isVisible())
                out << label->text();
        return out;
    };
    EXPECT_TRUE(texts().contains("Not active — No tray host on this desktop.")) << texts().join('|').toStdString();
    EXPECT_TRUE(texts().contains("Not configured — Grant access."));
    EXPECT_FALSE(texts().contains("Fine.")) << "a ready feature has no description";

    auto *refresh = find<QToolButton>(view, "Refresh capability checks");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->toolTip(), "Refresh");
    // Counting the bridge calls before and after shows one refresh asks exactly once.
    const qsizetype asked = bridge.argsOf("get_desktop_integration_state").size();
    refresh->click();
    EXPECT_EQ(bridge.argsOf("get_desktop_integration_state").size(), asked + 1);

    // Only a feature needing action gets an item named like this; the unsupported tray has none,
    // as checked at the end.
    QWidget *paste = find(view, "Direct paste: Action needed — click for instructions");
    ASSERT_NE(paste, nullptr);
    auto *instructions = view->findChild<QLabel *>("capabilityInstructions");
    EXPECT_FALSE(instructions->isVisible());
    paste->setFocus();
    // Space on the focused item opens the instructions, so they are reachable without a mouse.
    QTest::keyClick(paste, Qt::Key_Space);
    EXPECT_TRUE(instructions->isVisible());
    EXPECT_TRUE(instructions->text().endsWith("allow access, then click Refresh."));
    auto *timer = view->findChild<QTimer *>("capabilityInstructionsTimer");
    EXPECT_EQ(timer->interval(), 3500);
    // The instructions hide when their 3500 ms timer fires.
    fire(timer);
    EXPECT_FALSE(instructions->isVisible());
    EXPECT_EQ(find(view, "Tray icon: Action needed — click for instructions"), nullptr);
}

TEST_F(AdvancedRoomTest, ARecordingLocksTheLiveTranscriptAndTheDeveloperFields)
{
    start();
    orvik::test::RecordingHost host(*controller);
    // Built directly with a recording host so the recording state can be switched without a real
    // recording.
    std::unique_ptr<QWidget> room(makeAdvancedRoom(host, nullptr));
    auto *live = find<QCheckBox>(room.get(), "Live transcript (experimental)");
    auto *quiet = find<QCheckBox>(room.get(), "Quiet setting");
    ASSERT_TRUE(live && quiet);
    // The developer options' own fields; the connected features have theirs.
    QWidget *developer = room->findChild<QWidget *>("developerOptions");
    // Ordinary builds are expected to show no line edits in the developer options, developer
    // builds exactly two.
    QList<QLineEdit *> fields = developer ? developer->findChildren<QLineEdit *>() : QList<QLineEdit *>();
    EXPECT_EQ(fields.size(), developerBuild() ? 2 : 0);

    // Going on and then off shows that the lock is lifted again once the recording ends.
    for (const bool recording : {true, false}) {
        host.setRecording(recording);
        EXPECT_EQ(live->isEnabled(), !recording);
        EXPECT_TRUE(quiet->isEnabled()) << "only the live transcript waits for the recording";
        for (QLineEdit *field : fields)
            EXPECT_EQ(field->isEnabled(), !recording) << field->accessibleName().toStdString();
    }
}
