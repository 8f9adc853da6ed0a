// Global hotkeys grabbed on a real X server and pressed with xdotool.

#include "src/lib/shell.h"
#include "tests/src/shell/x11_desktop.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with C++ headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace orvik;
using namespace std::chrono_literals;
using test::kPressed;
using test::kReleased;
using test::settle;
using test::xdotool;

namespace {

// Fixture that adds a second X client which can grab a key combination before the shell asks for
// it. TearDown closes that client, so its grab ends with the test.
class X11Hotkeys : public test::X11Desktop {
protected:
    // Another X client grabs Ctrl+Alt+L before we ask for it.
    void another_application_holds_ctrl_alt_l()
    {
        // The separate connection makes the grab belong to another client than the shell, which is
        // what leads the server to refuse the shell's own grab later.
        other_ = XOpenDisplay(nullptr);
        ASSERT_NE(other_, nullptr);
        const Window root = DefaultRootWindow(other_);
        const KeyCode l = XKeysymToKeycode(other_, XK_l);
        // The grab asks for exactly Ctrl and Alt (ControlMask | Mod1Mask) on the root window,
        // matching the Ctrl+Alt+L that the tests register. GrabModeAsync keeps this client from
        // freezing the keyboard.
        XGrabKey(other_, l, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
        // XSync waits until the server has handled the grab, so it is in place before the shell
        // tries to register the same combination.
        XSync(other_, False);
    }
    void the_other_application_lets_go()
    {
        // std::exchange clears the member as the display closes, so the TearDown call that follows
        // an explicit one closes nothing a second time. Closing the connection ends its grab.
        if (other_)
            XCloseDisplay(std::exchange(other_, nullptr));
    }
    void TearDown() override { the_other_application_lets_go(); }

    Display *other_ = nullptr;
};

// Each lock key is tapped once before the chord to turn it on and once after to turn it off, so
// every case starts with the lock off. The lock's extra modifier bit must not stop the grab from
// matching.
TEST_F(X11Hotkeys, AHotkeyPressedWithXdotoolIsPressedThenReleasedWhateverTheLockKeys)
{
    auto &events = record("orvik:hotkey");
    register_hotkey("register_global_hotkey", "Ctrl+Alt+K");

    const std::vector<QStringList> locks = {{}, {QStringLiteral("Caps_Lock")}, {QStringLiteral("Num_Lock")}};
    for (const QStringList &lock : locks) {
        SCOPED_TRACE(lock.join(QLatin1Char(' ')).toStdString());
        events.clear();
        if (!lock.isEmpty())
            ASSERT_EQ(xdotool(QStringList{QStringLiteral("key")} + lock), 0);
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}), 0);
        // The wait ends at two events and settle then leaves time for any extra event to arrive,
        // so the check compares the complete list rather than just its first two entries.
        ASSERT_TRUE(test::spin_until([&] { return events.size() >= 2; }));
        settle();
        EXPECT_EQ(events, (std::vector<QJsonValue>{kPressed, kReleased}));
        if (!lock.isEmpty())
            ASSERT_EQ(xdotool(QStringList{QStringLiteral("key")} + lock), 0);
    }
}

// All three keys are held for 1.5 s so that auto-repeat sends repeated presses, and the modifiers
// come up before j. The shell must still report exactly one press and one release.
TEST_F(X11Hotkeys, AHeldHotkeyGivesOnePressAndOneReleaseEvenWhenTheModifiersGoUpFirst)
{
    auto &events = record("orvik:hotkey");
    register_hotkey("register_global_hotkey", "Super+Shift+J");
    ASSERT_EQ(
        xdotool({QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("shift"), QStringLiteral("j")}), 0);
    // The predicate never becomes true, so this simply runs the event loop for the full 1500 ms.
    test::spin_until([] { return false; }, 1500ms);  // well past the auto-repeat delay
    ASSERT_EQ(xdotool({QStringLiteral("keyup"), QStringLiteral("shift"), QStringLiteral("super")}), 0);
    ASSERT_EQ(xdotool({QStringLiteral("keyup"), QStringLiteral("j")}), 0);
    ASSERT_TRUE(test::spin_until([&] { return events.size() >= 2; }));
    settle();
    EXPECT_EQ(events, (std::vector<QJsonValue>{kPressed, kReleased}));
}

TEST_F(X11Hotkeys, TheSelectionHotkeyReportsUnderItsOwnEvent)
{
    auto &dictation = record("orvik:hotkey");
    auto &selection = record("orvik:selection-hotkey");
    register_hotkey("register_global_hotkey", "Alt+F7");
    register_hotkey("register_selection_transform_hotkey", "Alt+F8");

    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("alt+F8")}), 0);
    ASSERT_TRUE(test::spin_until([&] { return selection.size() >= 2; }));
    settle();
    EXPECT_EQ(selection, (std::vector<QJsonValue>{kPressed, kReleased}));
    // Alt+F7 is registered alongside, and its event list must stay empty when only Alt+F8 is
    // pressed.
    EXPECT_TRUE(dictation.empty());
}

TEST_F(X11Hotkeys, UnregisteringTheSelectionHotkeyReleasesItsKeys)
{
    auto &dictation = record("orvik:hotkey");
    auto &selection = record("orvik:selection-hotkey");
    register_hotkey("register_global_hotkey", "Alt+F7");
    register_hotkey("register_selection_transform_hotkey", "Alt+F8");

    ASSERT_EQ(invoke("unregister_selection_transform_hotkey"), QJsonValue(QJsonValue::Null));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("alt+F8")}), 0);
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("alt+F7")}), 0);
    // The presses arrive in order: once the dictation hotkey's are in, the selection's would be too.
    ASSERT_TRUE(test::spin_until([&] { return dictation.size() >= 2; }));
    settle();
    EXPECT_TRUE(selection.empty()) << "the released combination no longer reaches us";
}

TEST_F(X11Hotkeys, ACombinationAnotherApplicationHoldsIsReportedAndLeavesTheSlotEmpty)
{
    another_application_holds_ctrl_alt_l();
    auto result = invoke("register_global_hotkey", {{QStringLiteral("accelerator"), QStringLiteral("Ctrl+Alt+L")}});
    // The failed Result converts to false and carries the error text that the next line checks.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("Could not register hotkey \"Ctrl+Alt+L\": the key combination is "
                                             "already taken by another application"));
    // Reads the dictation slot through activeHotkey.with. An empty accelerator shows that the
    // failed registration recorded nothing.
    const auto slot =
        layer_->shell().state().activeHotkey.with([](native::ActiveHotkeyData &d) { return d.dictation; });
    EXPECT_FALSE(slot.accelerator);
}

TEST_F(X11Hotkeys, TheCombinationRegistersOnceTheOtherApplicationLetsGo)
{
    another_application_holds_ctrl_alt_l();
    ASSERT_FALSE(invoke("register_global_hotkey", {{QStringLiteral("accelerator"), QStringLiteral("Ctrl+Alt+L")}}));
    // The other client lets go here, so the same registration must now succeed; register_hotkey
    // asserts that it returns null.
    the_other_application_lets_go();
    register_hotkey("register_global_hotkey", "Ctrl+Alt+L");
}

}  // namespace
