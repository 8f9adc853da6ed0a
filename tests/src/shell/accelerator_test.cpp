/*
 * Checks that parse_accelerator turns accelerator text into a Hotkey, which is a modifier bitmask
 * plus a key code, and that rejected text yields one exact error message. There are two
 * value-parameterised suites: each Parsed row runs through IntoModifiersAndKey and each Rejected
 * row through WithItsMessage. The accepted rows show that segments are split on '+' and trimmed of
 * Unicode whitespace, that names ignore case, that repeated or synonymous modifiers collapse into
 * one bit, and that the key may come before the modifiers. Key names become codes such as KeyK,
 * Digit0 and ArrowUp.
 */
#include "src/shell/accelerator.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik;
using native::Hotkey;

namespace {

struct Parsed {
    const char *accelerator;
    // This is the OR of Hotkey flags, or 0 when the text names only a key, as in "K" or "F1".
    std::uint8_t modifiers;
    // This is the code the parser must produce, which can differ from the spelling used. For
    // example, "Return" gives "Enter", "del" gives "Delete" and "f" gives "KeyF".
    const char *code;
};

class ParsesAccelerator : public ::testing::TestWithParam<Parsed> {};

TEST_P(ParsesAccelerator, IntoModifiersAndKey)
{
    const Parsed &c = GetParam();
    auto hotkey = native::parse_accelerator(QString::fromUtf8(c.accelerator));
    // The assertion ends the row before hotkey is dereferenced. If parsing fails, it prints the
    // parser's own message.
    ASSERT_TRUE(hotkey) << hotkey.error().toStdString();
    EXPECT_EQ(hotkey->modifiers, c.modifiers);
    EXPECT_EQ(hotkey->code, QString::fromLatin1(c.code));
}

// On Linux the Control spellings grab Control and the Command/Super
// spellings grab Super.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Accelerators, ParsesAccelerator,
    ::testing::Values(Parsed{" Shift + Cmd + K ", Hotkey::Shift | Hotkey::Super, "KeyK"},
                      Parsed{"CommandOrControl+Shift+Space", Hotkey::Control | Hotkey::Shift, "Space"},
                      Parsed{"Ctrl+Shift+Space", Hotkey::Control | Hotkey::Shift, "Space"},
                      Parsed{"cmdorctrl+control+space", Hotkey::Control, "Space"},
                      Parsed{"Cmd+Shift+Space", Hotkey::Super | Hotkey::Shift, "Space"},
                      Parsed{"META+win+super+command+x", Hotkey::Super, "KeyX"},
                      Parsed{"Option+Alt+Return", Hotkey::Alt, "Enter"},
                      Parsed{"K", 0, "KeyK"},
                      Parsed{"K+Shift", Hotkey::Shift, "KeyK"},
                      Parsed{"alt+0", Hotkey::Alt, "Digit0"},
                      Parsed{"alt+9", Hotkey::Alt, "Digit9"},
                      Parsed{"F1", 0, "F1"},
                      Parsed{"shift+f12", Hotkey::Shift, "F12"},
                      Parsed{"f", 0, "KeyF"},
                      Parsed{"Esc", 0, "Escape"},
                      Parsed{"del", 0, "Delete"},
                      Parsed{"BackSpace", 0, "Backspace"},
                      Parsed{"Tab", 0, "Tab"},
                      Parsed{"up", 0, "ArrowUp"},
                      Parsed{"ArrowLeft", 0, "ArrowLeft"},
                      Parsed{"\u3000Alt+Space\u00a0", Hotkey::Alt, "Space"}));
// clang-format on

struct Rejected {
    const char *accelerator;
    // This is the exact message, including the quoting of the offending text. A tab shows as \t,
    // and quotes and backslashes are escaped. Key names appear in lower case, as in "pageup". The
    // rows show that "Fn" and "Foo" are reported as function keys while "F100" is reported as a
    // plain unsupported key, and that only F1 to F12 are accepted.
    const char *error;
};

class RejectsAccelerator : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectsAccelerator, WithItsMessage)
{
    const Rejected &c = GetParam();
    auto hotkey = native::parse_accelerator(QString::fromUtf8(c.accelerator));
    // ASSERT_FALSE guards the error() call on the next line, which is valid only for a failed
    // parse.
    ASSERT_FALSE(hotkey);
    // fromUtf8 is needed because one expected message contains a non-ASCII character, and it must
    // compare equal to the parser's output.
    EXPECT_EQ(hotkey.error(), QString::fromUtf8(c.error));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Accelerators, RejectsAccelerator,
    ::testing::Values(
        Rejected{"", "hotkey is empty"},
        Rejected{" \t\u2003 ", "hotkey is empty"},
        Rejected{"Shift+", "empty accelerator segment in \"Shift+\""},
        Rejected{" +A", "empty accelerator segment in \" +A\""},
        Rejected{"Alt++A", "empty accelerator segment in \"Alt++A\""},
        Rejected{"Alt+ \t+A", "empty accelerator segment in \"Alt+ \\t+A\""},
        Rejected{"A+B", "more than one non-modifier key in accelerator \"A+B\""},
        Rejected{"Shift+Alt", "accelerator \"Shift+Alt\" has no non-modifier key (e.g. Space, A)"},
        Rejected{"Cmd+PageUp", "unsupported key \"pageup\""},
        Rejected{"Cmd+F13", "unsupported function key \"f13\""},
        Rejected{"F0", "unsupported function key \"f0\""},
        Rejected{"Fn+A", "unsupported function key \"fn\""},
        Rejected{"F01", "unsupported function key \"f01\""},
        Rejected{"F100", "unsupported key \"f100\""},
        Rejected{"Cmd+-", "unsupported key character '-'"},
        Rejected{"Ctrl+'", "unsupported key character '\\''"},
        Rejected{"Ctrl+\\", "unsupported key character '\\\\'"},
        Rejected{"Ctrl+\u00e9", "unsupported key character '\u00e9'"},
        Rejected{"Home+A", "unsupported key \"home\""},
        Rejected{"Foo+A", "unsupported function key \"foo\""},
        Rejected{"Opt+A", "unsupported key \"opt\""},
        Rejected{"AltGr+A", "unsupported key \"altgr\""},
        Rejected{"Ctrl+\"Q\"", "unsupported key \"\\\"q\\\"\""},
        Rejected{"A+\"", "more than one non-modifier key in accelerator \"A+\\\"\""}));
// clang-format on

}  // namespace
