// Hotkey strings: what is accepted, how it is normalised, every refusal,
// and how a hotkey is shown on each system.

#include "ui/core/settings/hotkey.h"

#include "tests/support/qt_printers.h"

#include <QJsonValue>

#include <gtest/gtest.h>

using namespace orvik::ui;

// Each spelling goes through both validateHotkey and normaliseHotkey, and the two must agree. The
// cases fix the modifier order Ctrl, Alt, Shift, Super, with Cmd before Super and CommandOrControl
// before Alt. They map aliases such as opt, win, meta, return and spacebar to one name, trim the
// spaces around each part, and drop the empty part in "Control++7".
TEST(Hotkey, NormalisesAcceptedSpellings)
{
    const struct {
        const char *input;
        const char *normalised;
    } cases[] = {
        {"ctrl+shift+a", "Ctrl+Shift+A"},
        {"Shift+Ctrl+Space", "Ctrl+Shift+Space"},
        {"shift + alt + k", "Alt+Shift+K"},
        {"cmd+return", "Cmd+Enter"},
        {"  Option+esc ", "Alt+Escape"},
        {"super+ctrl+alt+shift+f24", "Ctrl+Alt+Shift+Super+F24"},
        {"win+spacebar", "Super+Space"},
        {"Meta+numpadenter", "Cmd+NumpadEnter"},
        {"CmdOrCtrl+Alt+pageup", "CommandOrControl+Alt+PageUp"},
        {"Control++7", "Ctrl+7"},
        {"opt+mediaplaypause", "Alt+MediaPlayPause"},
        {"command+super+q", "Cmd+Super+Q"},
    };
    for (const auto &c : cases) {
        const auto hotkey = validateHotkey(QString::fromUtf8(c.input));
        // ASSERT ends the test at the first refused spelling, and the streamed refusal reason says
        // why it was refused.
        ASSERT_TRUE(hotkey) << c.input << ": " << hotkey.error().toStdString();
        EXPECT_EQ(hotkey->normalised, QString::fromUtf8(c.normalised)) << c.input;
        EXPECT_EQ(normaliseHotkey(QString::fromUtf8(c.input)), QString::fromUtf8(c.normalised));
    }
    // An accepted value is also split: the modifiers as a list in canonical order and the one key
    // on its own, here Alt, Shift and K from "shift+alt+k".
    const auto parts = validateHotkey(QStringLiteral("shift+alt+k"));
    EXPECT_EQ(parts->modifiers, (QStringList{"Alt", "Shift"}));
    EXPECT_EQ(parts->key, QStringLiteral("K"));
}

// The reasons show the order of checks. Empty parts are dropped before counting, so "Ctrl+ + " has
// a single part like "Space" and fails the structure check. Two non-modifiers are reported as such
// even with no modifier present, as "A+B" shows. Aliases are resolved before duplicates are found,
// so "cmd+META" is a duplicate Cmd. In "ctrl+return+x" the first key is reported in its normalised
// spelling and the second as typed.
TEST(Hotkey, RefusesWithTheReason)
{
    const struct {
        const char *input;
        const char *reason;
    } cases[] = {
        {"   ", "Hotkey must be non-empty"},
        {"Space", "Hotkey must contain at least one modifier and one key, joined by '+'"},
        {"Ctrl+ + ", "Hotkey must contain at least one modifier and one key, joined by '+'"},
        {"Ctrl+A+B", R"(Multiple non-modifier keys found: "A" and "B")"},
        {"ctrl+return+x", R"(Multiple non-modifier keys found: "Enter" and "x")"},
        {"Ctrl+Control+A", "Duplicate modifier: Ctrl"},
        {"cmd+META+A", "Duplicate modifier: Cmd"},
        {"CmdOrCtrl+Cmd+K", "CommandOrControl cannot be combined with Ctrl or Cmd"},
        {"ctrl+commandorcontrol+K", "CommandOrControl cannot be combined with Ctrl or Cmd"},
        {"Ctrl+Foo", R"(Unknown key: "Foo")"},
        {"Ctrl+F25", R"(Unknown key: "F25")"},
        {"Ctrl+Shift", "No non-modifier key found"},
        {"Alt+option", "Duplicate modifier: Alt"},
        {"A+B", R"(Multiple non-modifier keys found: "A" and "B")"},
        {"Space+Tab", R"(Multiple non-modifier keys found: "Space" and "Tab")"},
    };
    for (const auto &c : cases) {
        const auto hotkey = validateHotkey(QString::fromUtf8(c.input));
        ASSERT_FALSE(hotkey) << c.input;
        EXPECT_EQ(hotkey.error(), QString::fromUtf8(c.reason)) << c.input;
        // Every refused spelling also makes normaliseHotkey return nothing.
        EXPECT_EQ(normaliseHotkey(QString::fromUtf8(c.input)), std::nullopt);
    }
    // The JSON overload refuses a number or null before any text is read.
    EXPECT_EQ(validateHotkey(QJsonValue(42)).error(), QStringLiteral("Hotkey must be a string"));
    EXPECT_EQ(validateHotkey(QJsonValue()).error(), QStringLiteral("Hotkey must be a string"));
}

// Display neither validates nor normalises. The key keeps its case ("k"), and repeated aliases of
// one modifier all show, so "super + Win +Meta" gives three parts. Parts are trimmed and only the
// modifier words change per system, with CommandOrControl shown as Cmd on Mac and Ctrl elsewhere.
// Only a blank hotkey is replaced, by that system's default: Ctrl+Alt+Space on Linux and Alt+Space
// on the others.
TEST(Hotkey, DisplayUsesEachSystemsWords)
{
    const struct {
        const char *hotkey;
        const char *mac;
        const char *windows;
        const char *linux;
    } cases[] = {
        {"CommandOrControl+Shift+Space", "Cmd+Shift+Space", "Ctrl+Shift+Space", "Ctrl+Shift+Space"},
        {"cmd+option+k", "Cmd+Alt+k", "Win+Alt+k", "Super+Alt+k"},
        {" super + Win +Meta", "Cmd+Cmd+Cmd", "Win+Win+Win", "Super+Super+Super"},
        {"control+opt+F5", "Ctrl+Alt+F5", "Ctrl+Alt+F5", "Ctrl+Alt+F5"},
        // Blank reads as the system's default hotkey.
        {"", "Alt+Space", "Alt+Space", "Ctrl+Alt+Space"},
        {"  ", "Alt+Space", "Alt+Space", "Ctrl+Alt+Space"},
        {"Alt+Space", "Alt+Space", "Alt+Space", "Alt+Space"},
    };
    for (const auto &c : cases) {
        const QString hotkey = QString::fromUtf8(c.hotkey);
        EXPECT_EQ(displayHotkey(hotkey, HostPlatform::Mac), QString::fromUtf8(c.mac)) << c.hotkey;
        EXPECT_EQ(displayHotkey(hotkey, HostPlatform::Windows), QString::fromUtf8(c.windows)) << c.hotkey;
        EXPECT_EQ(displayHotkey(hotkey, HostPlatform::Linux), QString::fromUtf8(c.linux)) << c.hotkey;
    }
    // Platform text is matched to a system, as with "MacIntel", "Win32" and "Linux x86_64".
    EXPECT_EQ(hostPlatformFromText(QStringLiteral("MacIntel")), HostPlatform::Mac);
    EXPECT_EQ(hostPlatformFromText(QStringLiteral("Win32")), HostPlatform::Windows);
    EXPECT_EQ(hostPlatformFromText(QStringLiteral("Linux x86_64")), HostPlatform::Linux);
    // This expectation holds only when the tests run on Linux.
    EXPECT_EQ(currentHostPlatform(), HostPlatform::Linux);
}
