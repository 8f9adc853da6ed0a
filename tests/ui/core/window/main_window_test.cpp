// The main window with a scripted native layer: start-up, the hotkey, a
// dictation from hotkey to paste, the kept transcript, and the keyboard.

#include "backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/pcm_conversion.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/card/dictation_card.h"
#include "ui/core/dictation/dictation_error.h"
#include "ui/core/window/main_window.h"

#include <QFile>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvik::ui;
using namespace std::chrono_literals;
using orvik::test::FakeBridge;

namespace {

// Every case gets its own bridge, two in-memory storages, a temporary directory and a local
// backend; the constructor sets environment variables and scripted bridge answers before any
// controller is built, and the destructor clears those variables.
struct MainWindowFixture : ::testing::Test {
    FakeBridge bridge;
    // Every controller is built on this local and session pair, so a controller rebuilt on the
    // same pair sees what an earlier one stored.
    MemoryStorage local, session;
    // Holds the WAV file for the case; QTemporaryDir removes it when the fixture goes.
    QTemporaryDir dir;
    // Its url goes into the environment, and its sign-in yields the session the keychain answer
    // returns.
    orvik::backend::testing::LocalBackend backend;

    MainWindowFixture()
    {
        // A second of speech-like tone stands in for the microphone.
        const auto samples = floatTo16Bit(orvik::test::tone(16000, -12, 16000));
        QFile wav(dir.filePath("speech.wav"));
        wav.open(QIODevice::WriteOnly);
        // The WAV bytes are written at the same rate the samples were made at, 16000.
        wav.write(*encodeWav(samples, 16000));
        wav.close();
        // The variable points recording at this file; the missing-microphone case unsets it and
        // names an audio input instead.
        qputenv("ORVIK_MICROPHONE_FILE", wav.fileName().toLocal8Bit());
        // Signed in on an earlier day: the keychain holds a valid session.
        qputenv("ORVIK_BACKEND_URL", QByteArray::fromStdString(backend.url()));
        // The keychain load answers with a session the backend issued, so start-up finds the user
        // already signed in.
        bridge.answer("orvik_secure_session_load", QString::fromStdString(backend.sign_in("ana@example.com")));
        // Every transcription returns this raw text; the cases expect "hello, world", so the
        // spoken comma becomes punctuation after transcription.
        bridge.answer("transcribe_microphone_audio",
                      QJsonObject{{"text", "hello comma world"}, {"warnings", QJsonArray{}}});
    }
    // The audio-input variable is unset too, though only one case sets it, so no case leaves its
    // environment to the next.
    ~MainWindowFixture() override
    {
        qunsetenv("ORVIK_MICROPHONE_FILE");
        qunsetenv("ORVIK_AUDIO_INPUT");
        qunsetenv("ORVIK_BACKEND_URL");
    }

    // Start-up over, the hotkey registered and the service's readiness known.
    static void startUp(MainController &controller)
    {
        // Set by the startupCompleted signal; it lives on this helper's stack, which outlasts the
        // wait below.
        bool started = false;
        QObject::connect(&controller, &MainController::startupCompleted, [&] { started = true; });
        controller.startUp();
        // The wait gives all three conditions at most five seconds together.
        orvik::test::spin_until([&] { return started && controller.hotkeyRegistered() && controller.readinessKnown(); },
                                5s);
        // A failed ASSERT in a helper returns only from the helper, and the calling case goes on.
        ASSERT_TRUE(controller.cardState().signedIn);
    }

    // Presses the hotkey and waits for the recording (or the card that says why not).
    static void pressToStart(FakeBridge &bridge, MainController &controller)
    {
        bridge.send("orvik:hotkey", "pressed");
        // The wait ends on a recording or an error card, so callers must check which one they got.
        orvik::test::spin_until([&] { return controller.recordingActive() || controller.cardState().error; }, 2s);
    }

    // Lets a second of speech come in, then presses the hotkey to stop and
    // waits until the dictation is over.
    static void speakAndStop(FakeBridge &bridge, MainController &controller)
    {
        // The header's timer reaching 0:01 shows a full second has been recorded before the stop.
        orvik::test::spin_until([&] { return controller.headerStatus().endsWith("0:01"); }, 3s);
        bridge.send("orvik:hotkey", "pressed");
        // The second press stops under the toggle behaviour; the wait covers the whole dictation,
        // not just the stop.
        orvik::test::spin_until([&] { return !controller.recordingActive(); }, 5s);
    }
};

TEST_F(MainWindowFixture, AHotkeyThatCannotBeRegisteredIsRetriedWhenTheWindowIsActivated)
{
    // Every registration fails with this message until the answer is replaced below.
    bridge.fail("register_global_hotkey", "hotkey already taken");
    MainController controller(&bridge, local, session);
    controller.startUp();
    orvik::test::spin_until([&] { return controller.cardState().hotkeyRegistrationFailed; }, 2s);
    ASSERT_TRUE(controller.cardState().hotkeyRegistrationFailed);
    // The report carries the bridge's failure text after the prefix "Registration failed: ".
    EXPECT_EQ(controller.integrationReport().value("globalHotkey").toObject(),
              (QJsonObject{{"available", false},
                           {"status", "not_configured"},
                           {"reason", "Registration failed: hotkey already taken"}}));

    // Registrations overlapping (a focus retry, then a synced hotkey):
    // only the latest answer counts, and the hotkey has one listener.
    bridge.answer("register_global_hotkey", QJsonValue());
    // The activation retry and a direct registration now overlap, both answered with success.
    controller.windowActivated();
    controller.registerDictationHotkey();
    orvik::test::spin_until([&] { return controller.hotkeyRegistered(); }, 2s);
    // A condition that is never true makes spin_until run the event loop for the full time, so any
    // late answer arrives before the checks.
    orvik::test::spin_until([] { return false; }, 100ms);
    // One listener shows that the overlapping registrations did not each subscribe to the hotkey
    // event.
    EXPECT_EQ(bridge.listenerCount("orvik:hotkey"), 1);
    EXPECT_TRUE(controller.hotkeyRegistered());
    EXPECT_FALSE(controller.cardState().hotkeyRegistrationFailed);
    // The last registration asked for the accelerator held in the settings.
    EXPECT_EQ(bridge.argsOf("register_global_hotkey").last().value("accelerator").toString(),
              controller.settings().hotkey);
}

TEST_F(MainWindowFixture, TrayAndScriptedRequestsFollowTheHotkeysRulesWhateverItsBehaviour)
{
    MainController controller(&bridge, local, session);
    startUp(controller);
    // Hold: a start is its press, a stop its release, a toggle the toggle
    // behaviour's press, so a script's toggle still stops what it started.
    EXPECT_FALSE(controller.updateSettings([](DesktopSettings &s) { s.hotkeyBehavior = QStringLiteral("hold"); }));
    // Each tray action is paired with the state expected after it; the second start runs while
    // already recording and the second stop while stopped.
    const struct {
        const char *action;
        bool recording;
    } steps[] = {
        {"toggle-recording", true}, {"start-recording", true}, {"toggle-recording", false},
        {"stop-recording", false},  {"start-recording", true}, {"stop-recording", false},
    };
    // Every change of the recording state, so that a request that should
    // have done nothing cannot hide behind the state it left.
    std::vector<bool> recording{false};
    // changed can fire many times per step; only a state differing from the last one is kept, so
    // repeats fold away.
    QObject::connect(&controller, &MainController::changed, [&] {
        if (controller.recordingActive() != recording.back())
            recording.push_back(controller.recordingActive());
    });
    for (const auto &step : steps) {
        SCOPED_TRACE(step.action);
        bridge.send("orvik:tray-action", step.action);
        // Up to five seconds per step, since a stop waits for the whole dictation to finish.
        orvik::test::spin_until([&] { return controller.recordingActive() == step.recording; }, 5s);
        EXPECT_EQ(controller.recordingActive(), step.recording);
    }
    // Six steps give four changes: the start during a recording and the stop while stopped change
    // nothing, so the history is false, true, false, true, false.
    EXPECT_EQ(recording, (std::vector<bool>{false, true, false, true, false}));
    QStringList rooms;
    // settingsRequested carries the room to open; every request is collected.
    QObject::connect(&controller, &MainController::settingsRequested, [&](const QString &room) { rooms << room; });
    bridge.send("orvik:tray-action", "view-settings");
    orvik::test::spin_until([&] { return !rooms.isEmpty(); }, 2s);
    // The tray's view-settings asks for the settings with an empty room string.
    EXPECT_EQ(rooms, QStringList{QString()});
}

TEST_F(MainWindowFixture, AHotkeyDictationIsPostProcessedPastedAndKeptForAReload)
{
    std::optional<QString> pasted;
    // The handler records the pasted text and answers with an empty value as success.
    bridge.on("paste_into_active_window", [&](const QJsonObject &args) -> orvik::bridge::Result {
        pasted = args.value("text").toString();
        return QJsonValue();
    });
    {
        // The controller lives only in this block, so it is destroyed before the rebuilt one is
        // made on the same storages.
        MainController controller(&bridge, local, session);
        bool started = false;
        QObject::connect(&controller, &MainController::startupCompleted, [&] { started = true; });
        controller.startUp();
        orvik::test::spin_until([&] { return started && controller.hotkeyRegistered(); }, 5s);
        // The saved session comes from the keychain answer the fixture scripted.
        ASSERT_TRUE(controller.cardState().signedIn) << "the saved session is restored";
        orvik::test::spin_until([&] { return controller.readinessKnown(); }, 5s);
        bridge.send("orvik:hotkey", "pressed");
        orvik::test::spin_until([&] { return controller.recordingActive() || controller.cardState().error; }, 2s);
        // The reason is streamed only on failure, and only then is the error set, so the
        // dereference is reached only with a value.
        ASSERT_FALSE(controller.cardState().error) << controller.cardState().error->reason.toStdString();
        ASSERT_TRUE(controller.recordingActive());
        // The timer starts at 0:00, so under ten seconds the header begins with "Dictating 0:0".
        EXPECT_TRUE(controller.headerStatus().startsWith("Dictating 0:0"));

        // Runs the loop for 1.2 s so more than a second is recorded before the stop.
        orvik::test::spin_until([] { return false; }, 1200ms);
        bridge.send("orvik:hotkey", "pressed");  // toggle: the second press stops
        orvik::test::spin_until([&] { return pasted.has_value(); }, 5s);
        // The raw "hello comma world" arrives at the paste as "hello, world".
        ASSERT_EQ(pasted, QString("hello, world"));
        EXPECT_EQ(controller.cardState().transcript, "hello, world");
        orvik::test::spin_until([&] { return !controller.recordingActive(); }, 2s);

        QStringList phases;
        for (const QJsonObject &args : bridge.argsOf("orvik_set_recording_indicator_phase"))
            phases << args.value("phase").toString();
        // The indicator is set once per phase, in this order.
        EXPECT_EQ(phases, (QStringList{"recording", "processing", "done"}));
        QList<bool> tray;
        for (const QJsonObject &args : bridge.argsOf("orvik_set_tray_recording"))
            tray << args.value("recording").toBool();
        // Only the ends are checked: on when recording starts and off once it is over.
        EXPECT_EQ(tray.first(), true);
        EXPECT_EQ(tray.last(), false);
    }
    // The window's view is rebuilt: the last dictation is still there.
    MainController rebuilt(&bridge, local, session);
    // The rebuilt controller reads the last dictation and its time from the session storage.
    EXPECT_EQ(rebuilt.cardState().transcript, "hello, world");
    EXPECT_FALSE(rebuilt.cardState().transcriptTime.isEmpty());
}

TEST_F(MainWindowFixture, StartUpWaitsForTheWindowsFirstFrameAndARebuiltViewStartsAtOnce)
{
    // Counts registration calls, which shows whether start-up has run.
    const auto registrations = [&] { return bridge.argsOf(QStringLiteral("register_global_hotkey")).size(); };
    MainWindowRoot root(&bridge, local, session);
    // Events are processed, yet nothing registers while the window is not shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(registrations(), 0) << "nothing starts before the window is on screen";

    root.resize(380, 560);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    QCoreApplication::processEvents();  // no waiting: the expose itself starts it
    EXPECT_EQ(registrations(), 1);

    // A rebuild on a window already on screen starts again at once, so the count goes from one to
    // two.
    root.rebuild();
    QCoreApplication::processEvents();
    EXPECT_EQ(registrations(), 2) << "the window is on screen already; no expose comes";
}

TEST_F(MainWindowFixture, EscapeArmsAFieldFirstAndControlShortcutsOpenOverlays)
{
    MainWindowView view(&bridge, local, session);
    view.resize(560, 680);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Keys arrive where the focus is, as when the user types.
    const auto press = [&view](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        // With nothing focused the key goes to the view itself.
        QTest::keyClick(focus ? focus : &view, key, modifiers);
    };
    // Control+K opens History and Escape goes back to Record.
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(view.view(), MainWindowView::View::History);
    press(Qt::Key_Escape);
    EXPECT_EQ(view.view(), MainWindowView::View::Record);

    // Control+Comma opens the settings.
    press(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(view.view(), MainWindowView::View::Settings);
    // The view is the field's parent, so it owns and deletes the field.
    auto *field = new QLineEdit(&view);
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(view.view(), MainWindowView::View::Settings) << "the first Escape only arms the field";
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(view.view(), MainWindowView::View::Record);

    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(view.view(), MainWindowView::View::Record) << "Control+K inside a field is the field's";
}

}  // namespace

namespace {

TEST_F(MainWindowFixture, AViewRebuiltDuringThePasteLeavesTheDeliveryHarmless)
{
    // Held in a unique_ptr so the paste handler can destroy it mid-delivery.
    auto controller = std::make_unique<MainController>(&bridge, local, session);
    bool pasteAsked = false;
    // Resetting here destroys the controller from inside its own pending paste call.
    bridge.on("paste_into_active_window", [&](const QJsonObject &) -> orvik::bridge::Result {
        pasteAsked = true;
        controller.reset();  // "Restart Orvik" while the paste is under way
        return QJsonValue();
    });
    bool started = false;
    QObject::connect(controller.get(), &MainController::startupCompleted, [&] { started = true; });
    controller->startUp();
    // Each dereference goes through the unique_ptr, which is still set during start-up.
    orvik::test::spin_until([&] { return started && controller->hotkeyRegistered() && controller->readinessKnown(); },
                            5s);
    bridge.send("orvik:hotkey", "pressed");
    orvik::test::spin_until([] { return false; }, 1200ms);
    // The second press stops the recording and sends the text to the paste.
    bridge.send("orvik:hotkey", "pressed");
    orvik::test::spin_until([&] { return pasteAsked; }, 5s);
    ASSERT_TRUE(pasteAsked);
    orvik::test::spin_until([] { return false; }, 200ms);  // the paste answers; nothing is left to touch
    // Null only because the handler reset it; the case passes if the paste's answer reached
    // nothing destroyed.
    EXPECT_EQ(controller, nullptr);
}

}  // namespace

namespace {

TEST_F(MainWindowFixture, TheHeaderSpeaksTheInterfaceLanguageAndReadinessPollsOnlyBetweenRecordings)
{
    MainController controller(&bridge, local, session);
    // The Hebrew interface is set before start-up, so every header text below is the Hebrew one.
    ASSERT_EQ(controller.updateSettings([](DesktopSettings &s) { s.uiLanguage = "he"; }), std::nullopt);
    std::optional<QString> headerWhileWriting;
    // The header is read from inside the transcription call, while the text is being prepared.
    bridge.on("transcribe_microphone_audio", [&](const QJsonObject &) -> orvik::bridge::Result {
        headerWhileWriting = controller.headerStatus();
        return QJsonObject{{"text", "shalom"}, {"warnings", QJsonArray{}}};
    });
    startUp(controller);
    // Readiness polling runs once start-up is over and nothing is recording.
    EXPECT_TRUE(controller.readinessPolling());

    pressToStart(bridge, controller);
    ASSERT_TRUE(controller.recordingActive());
    // Right after the press the Hebrew header shows the timer at 0:00.
    EXPECT_EQ(controller.headerStatus(), QString::fromUtf8("הכתבה 0:00"));
    EXPECT_FALSE(controller.readinessPolling()) << "no readiness polls while the user speaks";

    speakAndStop(bridge, controller);
    EXPECT_EQ(headerWhileWriting, QString::fromUtf8("הטקסט בהכנה…"));
    EXPECT_EQ(controller.cardState().transcript, "shalom");
    EXPECT_TRUE(controller.readinessPolling()) << "polling resumes after the recording";
}

TEST_F(MainWindowFixture, ARecordingThatGivesNothingKeepsThePreviousDictation)
{
    // In a Hebrew interface the card is sorted by the same English words and
    // shows them in Hebrew.
    struct Case {
        // Decides the error: a stop right after the start is too short without streaming, and
        // gives no speech with it.
        bool streaming;
        // The reason stays in English whatever the interface language.
        QString reason;
        const char *language;
        // Translation key whose text must appear in the card's body.
        const char *shownKey;
    };
    for (const Case &c :
         {Case{false, "Recording was too short — start, speak, then stop.", "en", "error.reason.too_short"},
          Case{true, "No speech detected.", "en", "error.reason.no_speech"},
          Case{false, "Recording was too short — start, speak, then stop.", "he", "error.reason.too_short"},
          Case{true, "No speech detected.", "he", "error.reason.no_speech"}}) {
        // A fresh storage per case, so each starts from the same kept dictation.
        MemoryStorage tab;  // what this window keeps between reloads
        tab.setItem(keys::kLastTranscript, "the earlier dictation");
        tab.setItem(keys::kLastTranscriptTime, "2026-01-02T03:04:05.000Z");
        // This storage is passed as the session storage.
        MainController controller(&bridge, local, tab);
        ASSERT_EQ(controller.updateSettings([&](DesktopSettings &s) {
            s.streamingTranscription = c.streaming;
            s.uiLanguage = QString::fromLatin1(c.language);
        }),
                  std::nullopt);
        startUp(controller);
        pressToStart(bridge, controller);
        // The streamed reason names which case failed.
        ASSERT_TRUE(controller.recordingActive()) << c.reason.toStdString();
        bridge.send("orvik:hotkey", "pressed");  // stopped before a word was said
        // Stopped at once, before any second of audio has come in.
        orvik::test::spin_until([&] { return !controller.recordingActive(); }, 5s);

        const auto &card = controller.cardState();
        ASSERT_TRUE(card.error) << c.reason.toStdString();
        EXPECT_EQ(card.error->variant, ErrorVariant::Transcription);
        EXPECT_EQ(card.error->reason, c.reason);
        const orvik::ui::i18n::Translator texts(QString::fromLatin1(c.language));
        // The reason is matched in English, but the body shows the key's text in the case's
        // language.
        EXPECT_TRUE(errorCardTexts(*card.error, texts).body.contains(texts.t(QString::fromLatin1(c.shownKey))))
            << errorCardTexts(*card.error, texts).body.toStdString();
        // The earlier dictation stays both in the card and in the storage.
        EXPECT_EQ(card.transcript, "the earlier dictation") << c.reason.toStdString();
        EXPECT_EQ(card.transcriptTime, "2026-01-02T03:04:05.000Z");
        EXPECT_EQ(tab.getItem(keys::kLastTranscript), "the earlier dictation") << c.reason.toStdString();
        EXPECT_EQ(tab.getItem(keys::kLastTranscriptTime), "2026-01-02T03:04:05.000Z");
    }
}

TEST_F(MainWindowFixture, AMissingMicrophoneIsReportedAsMissingNotAsRefused)
{
    // Without the file, recording turns to the named input, which does not exist.
    qunsetenv("ORVIK_MICROPHONE_FILE");
    qputenv("ORVIK_AUDIO_INPUT", "no-such-input");
    MainController controller(&bridge, local, session);
    startUp(controller);
    pressToStart(bridge, controller);
    const QString missing = "No microphone was found. Connect a microphone and try again.";
    ASSERT_TRUE(controller.cardState().error);
    EXPECT_EQ(controller.cardState().error->variant, ErrorVariant::Microphone);
    EXPECT_EQ(controller.cardState().error->reason, missing);

    // The error's own action is run with the microphone still absent, and the same missing reason
    // comes back.
    controller.runErrorAction(errorAction(*controller.cardState().error));  // "Try again", still unplugged
    ASSERT_TRUE(controller.cardState().error);
    EXPECT_EQ(controller.cardState().error->reason, missing);
}

TEST_F(MainWindowFixture, TheClipboardCardsTryAgainCopiesTheDictationLongAfterItsDelivery)
{
    bool clipboardWorks = false;
    QStringList copies;
    MainController controller(&bridge, local, session);
    // Each attempt is recorded and the flag decides whether the clipboard takes it.
    controller.setClipboardWriter([&](const QString &text) {
        copies << text;
        return clipboardWorks;
    });
    startUp(controller);
    // After the sign-in, so that the settings the account brings do not replace it.
    ASSERT_EQ(controller.updateSettings([](DesktopSettings &s) { s.pasteBehavior = "clipboard"; }), std::nullopt);
    pressToStart(bridge, controller);
    speakAndStop(bridge, controller);
    // The clipboard card comes after the recording stops, once the copy has failed.
    orvik::test::spin_until([&] { return controller.cardState().error.has_value(); }, 2s);
    ASSERT_TRUE(controller.cardState().error);
    ASSERT_EQ(controller.cardState().error->variant, ErrorVariant::Clipboard);
    // One attempt, with the post-processed text.
    EXPECT_EQ(copies, QStringList{"hello, world"});

    // The delivery is long over; the card's button still has the text.
    clipboardWorks = true;
    // Runs the card's action long after the dictation was delivered.
    controller.runErrorAction(errorAction(*controller.cardState().error));
    // The second attempt uses the same kept text.
    EXPECT_EQ(copies, (QStringList{"hello, world", "hello, world"}));
    EXPECT_FALSE(controller.cardState().error) << "a copy that worked clears the card";
}

TEST_F(MainWindowFixture, APushedDictationBecomesTheCurrentOneButWaitsForARecordingToEnd)
{
    MainController controller(&bridge, local, session);
    startUp(controller);
    // Pushes are made only once the inbox stream is open, so none is lost before it listens.
    ASSERT_TRUE(orvik::test::spin_until(
        [&] { return controller.inbox().stream() && controller.inbox().stream()->state() == InboxStream::State::Open; },
        5s));
    int viewRequests = 0;
    QObject::connect(&controller, &MainController::dictationViewRequested, [&] { ++viewRequests; });
    // Posts to the backend's admin push with its admin token; an ASSERT inside the lambda leaves
    // only the lambda.
    const auto push = [&](const std::string &text, const std::string &device) {
        const auto reply = backend.post_json("/admin/push", {{"text", text}, {"device", device}, {"lang", "en"}},
                                             backend.context().admin_token);
        ASSERT_EQ(reply.status, 200) << reply.body;
    };
    const DictationCardState &card = controller.cardState();

    push("Buy milk", "Pixel");
    ASSERT_TRUE(orvik::test::spin_until([&] { return card.transcript == "Buy milk"; }, 5s));
    // A pushed dictation has no History id.
    EXPECT_TRUE(card.transcriptHistoryId.isEmpty());
    EXPECT_FALSE(card.transcriptTime.isEmpty());
    // The device name is wrapped in the Unicode isolate marks U+2068 and U+2069, so it keeps its
    // own direction in either interface.
    EXPECT_EQ(card.notice, QStringLiteral("From \u2068Pixel\u2069"));
    // The push asks once for the dictation view.
    EXPECT_EQ(viewRequests, 1);
    // The tray's tooltip shows the pushed text.
    EXPECT_EQ(bridge.argsOf("orvik_set_tray_tooltip").last().value("text").toString(), "Buy milk");

    // During a recording the newest push waits, and lands once it is over.
    int arrived = 0;
    // Arrivals are counted on the stream itself, so they are seen even while the card holds them
    // back.
    QObject::connect(controller.inbox().stream(), &InboxStream::pushed, [&] { ++arrived; });
    pressToStart(bridge, controller);
    ASSERT_TRUE(controller.recordingActive());
    // An empty device name.
    push("first from the phone", "");
    push("second from the phone", "");
    // Both pushes have reached the client while the recording runs.
    ASSERT_TRUE(orvik::test::spin_until([&] { return arrived == 2; }, 5s));
    EXPECT_NE(card.transcript, "second from the phone") << "nothing lands while recording";
    speakAndStop(bridge, controller);
    // After the stop the newest of the two waiting pushes is the one that lands.
    ASSERT_TRUE(orvik::test::spin_until([&] { return card.transcript == "second from the phone"; }, 5s));
    // With no device name the notice reads "From phone", without isolate marks.
    EXPECT_EQ(card.notice, "From phone");
}

TEST_F(MainWindowFixture, TheHotkeyStartsNothingWhileComposeHasTheMicrophone)
{
    MainController controller(&bridge, local, session);
    startUp(controller);
    // Compose is marked as holding the microphone.
    controller.setComposeOpen(true);
    bridge.send("orvik:hotkey", "pressed");
    // Neither the hotkey nor the tray's start may begin a recording.
    bridge.send("orvik:tray-action", "start-recording");
    EXPECT_FALSE(controller.recordingActive());
    // Had either started a recording, this toggle press would stop it.
    controller.setComposeOpen(false);
    pressToStart(bridge, controller);
    EXPECT_TRUE(controller.recordingActive());
    // Stops the recording so the case ends with nothing running.
    speakAndStop(bridge, controller);
}

TEST_F(MainWindowFixture, ASavedSessionTheServiceCouldNotConfirmWaitsOfflineAndIsCheckedAgain)
{
    struct Case {
        const char *name;
        // Brings the service back within reach for this controller.
        std::function<void(MainController &)> recover;
    };
    const Case cases[] = {
        {"the network comes back",
         [](MainController &c) {
             // Going offline and back online is what triggers the check again.
             c.setOnline(false);
             c.setOnline(true);
         }},
        {"Check again on the offline card", [](MainController &c) { c.checkReadiness(); }},
    };
    for (const Case &c : cases) {
        // Nothing answers on this port: the service cannot be reached.
        QTcpServer closed;
        // Listening and then closing gives a local port on which nothing answers.
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 deadPort = closed.serverPort();
        closed.close();

        MainController controller(&bridge, local, session);
        // Every request goes through a proxy on the dead port, so none reaches the service.
        controller.network().setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", deadPort));
        bool started = false;
        QObject::connect(&controller, &MainController::startupCompleted, [&] { started = true; });
        controller.startUp();
        orvik::test::spin_until([&] { return started && controller.readinessKnown(); }, 5s);
        ASSERT_TRUE(started) << c.name;
        // The session could not be confirmed, so the user is not yet signed in.
        EXPECT_FALSE(controller.cardState().signedIn) << c.name;
        EXPECT_EQ(slipState(controller.cardState()), SlipState::Offline) << c.name << ": not the sign-in form";
        // The keychain session is never cleared merely because the service was out of reach.
        EXPECT_TRUE(bridge.argsOf("orvik_secure_session_clear").isEmpty()) << c.name << ": the session is kept";

        // The proxy is removed before recovery, so the next check reaches the service.
        controller.network().setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        c.recover(controller);
        // The same saved session is confirmed and the user is signed in.
        orvik::test::spin_until([&] { return controller.cardState().signedIn; }, 5s);
        EXPECT_TRUE(controller.cardState().signedIn) << c.name;
        EXPECT_NE(slipState(controller.cardState()), SlipState::Offline) << c.name;
    }
}

}  // namespace

namespace {

// A signed-in user with History on and three kept dictations, newest last.
struct HistoryOnFixture : MainWindowFixture {
    // History is turned on in the local storage before any controller exists, and three items are
    // added for the signed-in account.
    HistoryOnFixture()
    {
        DesktopSettings settings = defaultSettings();
        settings.storeHistory = true;
        saveSettings(local, settings);
        // The account exists because the fixture's constructor signed it in.
        const std::string user = backend.context().accounts.find_user("ana@example.com")->id;
        for (const char *text : {"oldest words", "middle words", "newest words"})
            ids.append(
                QString::fromStdString(backend.context().history.add(user, "job", text, "clean", "desktop", "en").id));
    }
    // Returns the wait's result, so callers can ASSERT on it; done means three items and no load
    // under way.
    static bool loaded(MainController &controller)
    {
        return orvik::test::spin_until(
            [&] { return controller.history().items().size() == 3 && !controller.history().busy(); }, 5s);
    }
    // Indexes 0, 1 and 2 hold the oldest, middle and newest item.
    QStringList ids;  // oldest first
};

TEST_F(HistoryOnFixture, TheFirstPageGivesAnEmptyCardTheNewestDictationAndFillsTheEarlierList)
{
    MainController controller(&bridge, local, session);
    startUp(controller);
    ASSERT_TRUE(loaded(controller));
    const DictationCardState &card = controller.cardState();
    // The card was empty, so the newest History item fills it.
    EXPECT_EQ(card.transcript, "newest words");
    EXPECT_EQ(card.transcriptHistoryId, ids.at(2));
    EXPECT_FALSE(card.transcriptTime.isEmpty());
    // The earlier list leaves out the card's own item and runs newest first.
    const EarlierList earlier = earlierList(card, slipState(card));
    ASSERT_TRUE(earlier.visible);
    ASSERT_EQ(earlier.items.size(), 2);
    EXPECT_EQ(earlier.items.at(0).text, "middle words");
    EXPECT_EQ(earlier.items.at(1).text, "oldest words");

    // Choosing one makes it the dictation in the card and the tray's tooltip.
    EXPECT_EQ(controller.useHistoryItem(controller.history().items().at(2)), std::nullopt);
    EXPECT_EQ(card.transcript, "oldest words");
    EXPECT_EQ(card.transcriptHistoryId, ids.at(0));
    ASSERT_FALSE(bridge.argsOf("orvik_set_tray_tooltip").isEmpty());
    // The tray's tooltip follows the chosen item.
    EXPECT_EQ(bridge.argsOf("orvik_set_tray_tooltip").last().value("text").toString(), "oldest words");

    // Signing out leaves nothing of this account's History behind.
    controller.account().signOut();
    ASSERT_TRUE(orvik::test::spin_until([&] { return !controller.cardState().signedIn; }, 5s));
    EXPECT_TRUE(controller.history().items().isEmpty());
    EXPECT_TRUE(controller.cardState().historyItems.isEmpty());
}

TEST_F(HistoryOnFixture, ADictationKeptFromBeforeMeetsItsHistoryItemByText)
{
    // The kept transcript has surrounding spaces, yet it is matched to "middle words".
    session.setItem(keys::kLastTranscript, "  middle words ");
    MainController controller(&bridge, local, session);
    startUp(controller);
    ASSERT_TRUE(loaded(controller));
    const DictationCardState &card = controller.cardState();
    // The card keeps the text exactly as stored, spaces included, while taking the matched item's
    // id.
    EXPECT_EQ(card.transcript, "  middle words ");
    EXPECT_EQ(card.transcriptHistoryId, ids.at(1));
    const EarlierList earlier = earlierList(card, slipState(card));
    ASSERT_EQ(earlier.items.size(), 2);
    // With the middle item in the card, the earlier list begins with the newest.
    EXPECT_EQ(earlier.items.at(0).text, "newest words");

    // While a recording runs, a History item cannot take the card's place.
    pressToStart(bridge, controller);
    ASSERT_TRUE(controller.recordingActive());
    // Index 0 is the newest item; while recording it is refused with this message.
    EXPECT_EQ(controller.useHistoryItem(controller.history().items().at(0)),
              "Finish dictating before using a saved dictation.");
    EXPECT_NE(card.transcript, "newest words");
    // Ends the running recording before the case finishes.
    controller.toggleDictation();
}

TEST(MainControllerVersion, IsTheShellsWhenThereIsOneAndTheProcesssOtherwise)
{
    MemoryStorage local, session;
    FakeBridge bridge;
    // The bridge reports a version of its own.
    bridge.setApplicationVersion(QStringLiteral("9.8.7-shell"));
    EXPECT_EQ(MainController(&bridge, local, session).appVersion(), QStringLiteral("9.8.7-shell"));
    // With no bridge the version is the application's own.
    EXPECT_EQ(MainController(nullptr, local, session).appVersion(), QCoreApplication::applicationVersion());
}

}  // namespace
