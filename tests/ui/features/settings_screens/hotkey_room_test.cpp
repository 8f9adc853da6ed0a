// The Hotkey room: recording a new hotkey from the keys the user presses,
// the messages that answer each press and fade, and the room's other
// controls writing the settings.

#include "recording_host.h"
#include "settings_fixture.h"
#include "tests/ui/support/manual_timers.h"
#include "ui/core/settings/hotkey.h"
#include "ui/features/settings_screens/hotkey_capture_control.h"
#include "ui/features/settings_screens/hotkey_room.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace orvik::ui;

namespace {

// Tests the hotkey capture control and the Hotkey room by sending synthesized key and mouse
// events. Results are read back from the control's text, message and accessible name, and from the
// settings stored in local storage. ManualTimers supplies the control's timers, so messages fade
// only when a test calls advance. Each capture case resets the stored hotkey through the
// controller, builds a fresh control, arms it with Return and then sends the presses. The room
// tests open the room through the fixture or a RecordingHost and read the fake bridge's
// register_global_hotkey calls.
struct HotkeyRoomTest : orvik::test::SettingsFixture {
    orvik::test::ManualTimers timers;

    // Both helpers reload settings from local storage on every call, so they show what was
    // actually written.
    QString storedHotkey() const { return loadSettings(local).hotkey; }
    DesktopSettings stored() const { return loadSettings(local); }
};

// One key press as the user makes it: QTest presses the held modifiers
// first, as a keyboard does. A press with a scan code comes from a layout
// whose letters are not Latin and is sent as the platform would send it.
struct Press {
    // key may be a value outside Qt's named keys, as the non-Latin rows use.
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // A scanCode of 0 means the press goes through QTest. Any other value sends a raw KeyPress
    // that carries the scan code and text.
    quint32 scanCode = 0;
    QString text = QString();
};

void press(QWidget *target, const Press &p)
{
    if (p.scanCode == 0) {
        // keyClick presses and releases the key, with the modifiers pressed first.
        QTest::keyClick(target, static_cast<Qt::Key>(p.key), p.modifiers);
        return;
    }
    // Only a press is sent, with no release, and the native virtual key and modifiers are zero.
    // For these rows the control has to go by the scan code rather than by the key value.
    QKeyEvent down(QEvent::KeyPress, p.key, p.modifiers, p.scanCode, 0, 0, p.text);
    QApplication::sendEvent(target, &down);
}

TEST_F(HotkeyRoomTest, CaptureAnswersEachCombination)
{
    start();
    // initial is the platform default, restored before each case so no saved hotkey carries over.
    const QString initial = defaultHotkey();
    const struct {
        const char *name;
        QList<Press> presses;
        const char *message;
        bool staysArmed;
        // A null saved means the stored hotkey must still equal initial.
        const char *saved;  // the stored hotkey afterwards
    } cases[] = {
        {"a letter alone would fire while typing",
         {{Qt::Key_A}},
         "Shift+A would fire every time you type a capital A — add Ctrl, Alt, or Super.",
         true,
         nullptr},
        {"Shift is no guard either, and a shifted digit is still named by its place",
         {{Qt::Key_Ampersand, Qt::ShiftModifier, 16, QStringLiteral("&")}},
         "Shift+7 would fire every time you type a capital 7 — add Ctrl, Alt, or Super.",
         true,
         nullptr},
        {"Space needs a modifier", {{Qt::Key_Space}}, "Space needs Ctrl, Alt, or Super with it.", true, nullptr},
        {"modifiers alone wait for the key",
         {{Qt::Key_Control}, {Qt::Key_Alt, Qt::ControlModifier}},
         "Ctrl+Alt+…",
         true,
         nullptr},
        {"a full combination is saved",
         {{Qt::Key_A, Qt::ControlModifier | Qt::AltModifier}},
         "Saved: Ctrl+Alt+A",
         false,
         "Ctrl+Alt+A"},
        {"the command key is Super, which the native layer grabs",
         {{Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier}},
         "Saved: Super+Shift+K",
         false,
         "Shift+Super+K"},
        {"Shift+Tab is still Tab",
         {{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}},
         "Saved: Ctrl+Shift+Tab",
         false,
         "Ctrl+Shift+Tab"},
        {"a Hebrew layout's letter is named by its place",
         {{0x05E9, Qt::ControlModifier | Qt::AltModifier, 38, QStringLiteral("ש")}},
         "Saved: Ctrl+Alt+A",
         false,
         "Ctrl+Alt+A"},
        {"a Russian layout's digit row gives digits",
         {{0x2116, Qt::AltModifier | Qt::ShiftModifier, 12, QStringLiteral("№")}},
         "Saved: Alt+Shift+3",
         false,
         "Alt+Shift+3"},
        {"a key outside the set",
         {{Qt::Key_Insert, Qt::ControlModifier}},
         "That key can't be a hotkey — try a letter, digit, F-key, or Space.",
         true,
         nullptr},
        {"a symbol key",
         {{Qt::Key_Semicolon, Qt::AltModifier}},
         "That key can't be a hotkey — try a letter, digit, F-key, or Space.",
         true,
         nullptr},
        {"a keypad digit is not a digit",
         {{Qt::Key_1, Qt::AltModifier | Qt::KeypadModifier}},
         "That key can't be a hotkey — try a letter, digit, F-key, or Space.",
         true,
         nullptr},
        {"Escape cancels and clears the message", {{Qt::Key_A}, {Qt::Key_Escape}}, "", false, nullptr},
        {"the setter's refusal is the answer",
         {{Qt::Key_F5}},
         "hotkey is not a valid accelerator: \"F5\"",
         false,
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset must report no error, since setHotkey's result is empty on success.
        ASSERT_FALSE(controller->setHotkey(initial));
        QWidget window;
        // window owns the control, so the control is destroyed with window at the end of each
        // pass.
        auto *capture = new HotkeyCaptureControl(*controller, &window, timers.factory());
        // Return arms the control, and the armed prompt then appears as both its text and its
        // accessible name.
        QTest::keyClick(capture, Qt::Key_Return);
        ASSERT_TRUE(capture->armed());
        ASSERT_EQ(capture->accessibleName(), QStringLiteral("Press your key combination now, Escape to cancel"));
        ASSERT_EQ(capture->text(), QStringLiteral("Press your keys… (Esc to cancel)"));

        for (const Press &p : c.presses)
            press(capture, p);

        // A refused or unfinished press leaves the control armed and the stored hotkey unchanged.
        // A save, Escape, or the setter's refusal disarms it.
        EXPECT_EQ(capture->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(capture->armed(), c.staysArmed);
        EXPECT_EQ(storedHotkey(), c.saved ? QString::fromUtf8(c.saved) : initial);
        // Once disarmed, the text is the display form of the stored hotkey. That form can order
        // modifiers differently from the stored one, as the Super row shows.
        if (!c.staysArmed) {
            const QString shown = displayHotkey(storedHotkey());
            EXPECT_EQ(capture->text(), shown);
            EXPECT_EQ(capture->accessibleName(),
                      QStringLiteral("Current hotkey ") + shown + QStringLiteral(". Activate to set a new one."));
        }
    }
}

TEST_F(HotkeyRoomTest, CaptureAnswersInTheInterfaceLanguage)
{
    start();
    // Switches the interface to Hebrew through the controller, which must report no error.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("he"); }),
              std::nullopt);
    const QString initial = defaultHotkey();
    // The hotkey and keys are isolates in the Hebrew sentence; the
    // settings' English refusal is shown in Hebrew.
    const auto iso = [](const char *text) { return QChar(0x2068) + QString::fromLatin1(text) + QChar(0x2069); };
    const struct {
        Press press;
        QString message;
    } cases[] = {
        {{Qt::Key_A},
         QChar(0x200F) + iso("Shift+A") + QStringLiteral(" יופעל בכל פעם שתקלידו את האות הגדולה ") + iso("A") +
             QStringLiteral(" — הוסיפו Ctrl, Alt או Super.")},
        {{Qt::Key_F5}, QStringLiteral("מקש הקיצור אינו צירוף תקין: „") + iso("F5") + QStringLiteral("”")},
        {{Qt::Key_A, Qt::ControlModifier | Qt::AltModifier}, QStringLiteral("נשמר: ") + iso("Ctrl+Alt+A")},
    };
    // The same reset, arm and press pass as above, checking only the message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        ASSERT_FALSE(controller->setHotkey(initial));
        QWidget window;
        auto *capture = new HotkeyCaptureControl(*controller, &window, timers.factory());
        QTest::keyClick(capture, Qt::Key_Return);
        press(capture, c.press);
        EXPECT_EQ(capture->message(), c.message);
    }
}

TEST_F(HotkeyRoomTest, ClickOrSpaceArmsAndLeavingDisarms)
{
    start();
    QWidget window;
    auto *capture = new HotkeyCaptureControl(*controller, &window, timers.factory());
    auto *other = new QPushButton(QStringLiteral("elsewhere"), &window);
    other->move(0, 60);
    window.show();
    // The window must be active for focus to move, and the disarm-on-leave check depends on that.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(capture->property("hotkeyCapture").toBool());

    QTest::mouseClick(capture, Qt::LeftButton);
    EXPECT_TRUE(capture->armed());
    // While armed, Tab is a key like any other (alone, the setter refuses
    // it), not a way to the next control.
    QTest::keyClick(capture, Qt::Key_Tab);
    // Focus stays on the control, and the setter's refusal of Tab alone becomes the message.
    EXPECT_TRUE(capture->hasFocus());
    EXPECT_EQ(capture->message(), QStringLiteral("hotkey is not a valid accelerator: \"Tab\""));

    // The control is armed again after that refusal, then focus moves to the other button. Losing
    // focus disarms it, and the wait allows for that happening after a delay.
    capture->arm();
    other->setFocus();
    ASSERT_TRUE(orvik::test::spin_until([&] { return !capture->armed(); }));

    capture->setFocus();
    // Space on the focused, disarmed control arms it just as a click does.
    QTest::keyClick(capture, Qt::Key_Space);
    EXPECT_TRUE(capture->armed());
}

TEST_F(HotkeyRoomTest, EachMessageFadesFourSecondsAfterTheLatest)
{
    start();
    QWidget window;
    auto *capture = new HotkeyCaptureControl(*controller, &window, timers.factory());
    // With manual timers, nothing fades until advance is called.
    capture->arm();

    QTest::keyClick(capture, Qt::Key_A);
    EXPECT_FALSE(capture->message().isEmpty());
    // At 3000 ms the first message is still up. Space replaces it and restarts the four-second
    // count, so the new message survives another 3999 ms, goes at exactly 4000, and leaves no
    // timer running.
    timers.advance(3000);
    QTest::keyClick(capture, Qt::Key_Space);  // a new message starts the time again
    EXPECT_EQ(capture->message(), QStringLiteral("Space needs Ctrl, Alt, or Super with it."));
    timers.advance(3999);
    EXPECT_FALSE(capture->message().isEmpty());
    timers.advance(1);
    EXPECT_TRUE(capture->message().isEmpty());
    EXPECT_EQ(timers.running(), 0);

    QTest::keyClick(capture, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(capture->message(), QStringLiteral("Saved: Ctrl+B"));
    // kMessageMs is the same fade time, and a success message fades just like a refusal.
    timers.advance(HotkeyCaptureControl::kMessageMs);
    EXPECT_TRUE(capture->message().isEmpty());
}

TEST_F(HotkeyRoomTest, TheHintUnderTheFieldShowsTheMessageElseTheRegistration)
{
    // The fake bridge is set to fail register_global_hotkey with a taken-combination error, so the
    // first registration fails.
    bridge.fail("register_global_hotkey", "Could not register hotkey: the key combination is taken");
    start();
    QWidget *room = openRoom(QStringLiteral("hotkey"));
    ASSERT_NE(room, nullptr);
    auto *capture = room->findChild<HotkeyCaptureControl *>();
    auto *hint = room->findChild<QLabel *>(QStringLiteral("hotkeyCaptureHint"));
    ASSERT_TRUE(capture && hint);
    EXPECT_EQ(hint->text(), QStringLiteral("Click the field, then press the combo you want."));

    // Registration now fails, and the hint switches from the instructions to the not-active text.
    controller->registerDictationHotkey();
    ASSERT_TRUE(orvik::test::spin_until([&] {
        return hint->text() ==
               QStringLiteral("Not active because another app is using this combo. Click and set a different one.");
    }));

    // Later registrations get an empty answer, which counts as success, so the next save
    // registers.
    bridge.answer("register_global_hotkey", QJsonValue());
    capture->arm();
    QTest::keyClick(capture, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(hint->text(), QStringLiteral("Saved: Ctrl+Alt+J"));
    EXPECT_EQ(bridge.argsOf("register_global_hotkey").last().value("accelerator").toString(),
              QStringLiteral("Ctrl+Alt+J"));
    // Once the message is gone the registration's outcome shows again.
    ASSERT_TRUE(orvik::test::spin_until([&] { return controller->hotkeyRegistered(); }));
    // Return arms the control and Escape cancels, which clears the message. With no message left,
    // the hint falls back to the registration result.
    QTest::keyClick(capture, Qt::Key_Return);
    QTest::keyClick(capture, Qt::Key_Escape);
    EXPECT_EQ(hint->text(), QStringLiteral("Active — works from any app."));
}

TEST_F(HotkeyRoomTest, BehaviorAndSilenceSensitivityWriteTheSettings)
{
    start();
    QWidget *room = openRoom(QStringLiteral("hotkey"));
    auto *sensitivity = find(room, QStringLiteral("Silence sensitivity"));
    auto *detail = room->findChild<QLabel *>(QStringLiteral("silenceSensitivityHint"));
    ASSERT_TRUE(sensitivity && detail);
    EXPECT_TRUE(find<QRadioButton>(room, QStringLiteral("Toggle (press to start, press to stop)"))->isChecked());
    // Silence sensitivity can be edited only in auto-stop mode, so the default Toggle mode leaves
    // it disabled.
    EXPECT_FALSE(sensitivity->isEnabled());
    EXPECT_EQ(detail->text(), QStringLiteral("Everyday dictation with normal thinking pauses."));

    find<QRadioButton>(room, QStringLiteral("Auto-stop on silence"))->click();
    EXPECT_EQ(stored().hotkeyBehavior, QStringLiteral("auto_stop"));
    EXPECT_TRUE(sensitivity->isEnabled());

    find<QRadioButton>(room, QStringLiteral("Wait longer"))->click();
    EXPECT_EQ(stored().silenceSensitivity, QStringLiteral("long"));
    EXPECT_EQ(detail->text(), QStringLiteral("Waits through longer pauses and noisy rooms before auto-stopping."));

    // Switching to Hold disables the sensitivity control again without clearing its stored value.
    find<QRadioButton>(room, QStringLiteral("Hold (push-to-talk; release to stop)"))->click();
    EXPECT_EQ(stored().hotkeyBehavior, QStringLiteral("hold"));
    EXPECT_FALSE(sensitivity->isEnabled());
    EXPECT_EQ(stored().silenceSensitivity, QStringLiteral("long"));  // kept for the next auto-stop
}

TEST_F(HotkeyRoomTest, ResetRestoresThisSystemsDefault)
{
    // start's callback stores a hotkey before the room opens.
    start([](DesktopSettings &s) { s.hotkey = QStringLiteral("Alt+Space"); });
    QWidget *room = openRoom(QStringLiteral("hotkey"));
    auto *capture = room->findChild<HotkeyCaptureControl *>();
    EXPECT_EQ(capture->text(), QStringLiteral("Alt+Space"));  // a stored choice stays

    // Alt+Space is the desktop's window menu on Linux; the default is free.
    auto *reset = find<QPushButton>(room, QStringLiteral("Reset to default (Ctrl+Alt+Space)"));
    ASSERT_NE(reset, nullptr);
    // Reset stores the default, updates the control's accessible name and passes the default to
    // the bridge for registration.
    reset->click();
    EXPECT_EQ(storedHotkey(), QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_EQ(capture->accessibleName(), QStringLiteral("Current hotkey Ctrl+Alt+Space. Activate to set a new one."));
    EXPECT_EQ(bridge.argsOf("register_global_hotkey").last().value("accelerator").toString(),
              QStringLiteral("Ctrl+Alt+Space"));
}

TEST_F(HotkeyRoomTest, ARecordingSwitchesTheRoomOffAndStopsTheCapture)
{
    start();
    // RecordingHost wraps the controller so the test can set the recording state by hand. The room
    // is built on it directly, not through the settings screen.
    orvik::test::RecordingHost host(*controller);
    std::unique_ptr<QWidget> room(makeHotkeyRoom(host, nullptr));
    auto *capture = room->findChild<HotkeyCaptureControl *>();
    ASSERT_NE(capture, nullptr);
    capture->arm();

    // Starting a recording disables the whole room and disarms the capture, so the Ctrl+K that
    // follows is not saved.
    host.setRecording(true);
    EXPECT_FALSE(room->isEnabled());
    EXPECT_FALSE(capture->armed());
    QTest::keyClick(capture, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(storedHotkey(), defaultHotkey());

    // Ending the recording enables the room again.
    host.setRecording(false);
    EXPECT_TRUE(room->isEnabled());
}

}  // namespace
