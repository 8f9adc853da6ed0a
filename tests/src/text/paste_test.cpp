// Paste and its selection twin on fake facilities: the exact sequence of
// clipboard writes, waits and keys, and every failure text.

#include "tests/src/text/text_fixture.h"

using namespace orvik;

namespace {

// The four entries the fake synthesiser logs for one full shortcut-plus-v keystroke, in this
// order; the cases append them after the staging entries.
const QStringList kPasteKeys = {"create synthesiser", "press shortcut modifier", "click v",
                                "release shortcut modifier"};

// One scenario. failures go to the fake synthesiser, clipboard_failure makes clipboard writes
// fail, expected_log is the exact log of the command, and clipboard_after is the clipboard's text
// once the command returns.
struct PasteCase {
    const char *name;  // also the test's name
    QString text;
    platform::FakeInputSynthesis::Failures failures;
    QString clipboard_failure;
    QString expected_error;  // empty: success
    QStringList expected_log;
    QString clipboard_after;
};

// gtest prints parameters with this; printing only the name keeps the output of a failing case
// short.
void PrintTo(const PasteCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<PasteCase> paste_cases()
{
    // Staging writes the text and then waits 30 ms before any key. The failing cases show where
    // the sequence stops: an empty text stops before the clipboard is written, so "before" stays;
    // a refused write stops before the synthesiser is created; a failed click still logs the
    // release, yet the click's error is reported; a throwing create logs nothing after staging.
    const QStringList staged = {"clipboard write \"hello\"", "wait 30 ms"};
    // clang-format off
    return {
        {"Pastes", "hello", {}, {}, {}, staged + kPasteKeys, "hello"},
        {"ABlankIsAPayload", " ", {}, {}, {}, QStringList{"clipboard write \" \"", "wait 30 ms"} + kPasteKeys, " "},
        {"EmptyTextIsRefusedAtOnce", "", {}, {}, "paste payload is empty", {}, "before"},
        {"ClipboardRefuses", "hello", {}, "owner vanished", "could not stage paste on clipboard: owner vanished",
         {"clipboard write \"hello\""}, "before"},
        {"NoSynthesiser", "hello", {.create = "no permission to simulate input"}, {},
         "could not initialise input synthesiser: no permission to simulate input", staged + QStringList{"create synthesiser"},
         "hello"},
        {"ModifierRefused", "hello", {.press = "denied"}, {}, "press modifier failed: denied",
         staged + QStringList{"create synthesiser", "press shortcut modifier"}, "hello"},
        {"KeyRefusedModifierStillReleased", "hello", {.click = "no key", .release = "also"}, {},
         "press v failed: no key", staged + kPasteKeys, "hello"},
        {"ReleaseRefused", "hello", {.release = "stuck"}, {}, "release modifier failed: stuck", staged + kPasteKeys,
         "hello"},
        {"KeystrokeTaskThrows", "hello", {.create_throws = true}, {},
         "paste task join failed: the task failed: synthesiser crashed", staged, "hello"},
    };
    // clang-format on
}

// Each case for each of the two paste commands.
class PasteTest : public test::TextCommandsTest,
                  public ::testing::WithParamInterface<std::tuple<const char *, PasteCase>> {};

TEST_P(PasteTest, FollowsTheSequenceAndReportsEachFailure)
{
    const auto &[command, c] = GetParam();
    // paste_into_active_window takes its text under "text", and selection_transform_paste takes it
    // under "transformed".
    const QString key = QLatin1StringView(command) == QLatin1StringView("paste_into_active_window")
                            ? QStringLiteral("text")
                            : QStringLiteral("transformed");
    // The clipboard is seeded before writes are made to fail, so this write succeeds and the cases
    // that fail early can show "before" untouched.
    ASSERT_TRUE(clipboard().write_text(QStringLiteral("before")));
    clipboard().fail_writes_with(c.clipboard_failure);
    input_->failures = c.failures;
    // The log is cleared after the seeding write, so expected_log holds only the command's own
    // entries.
    log_->clear();

    auto result = invoke(command, {{key, c.text}});

    if (c.expected_error.isEmpty()) {
        ASSERT_TRUE(result) << qPrintable(result.error());
        // A successful paste answers JSON null.
        EXPECT_TRUE(result->isNull());
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected_error);
    }
    EXPECT_EQ(log(), c.expected_log);
    EXPECT_EQ(clipboard().text(), c.clipboard_after) << "a staged text stays for a paste by hand";
    EXPECT_FALSE(input_->ran_on_gui_thread) << "keystrokes run on a worker, never on the GUI thread";
}

// Every case runs for both commands, 18 tests in all. Each name joins the command and the case
// name, for example "paste_into_active_window_Pastes", which is why case names use only letters.
INSTANTIATE_TEST_SUITE_P(Commands, PasteTest,
                         ::testing::Combine(::testing::Values("paste_into_active_window", "selection_transform_paste"),
                                            ::testing::ValuesIn(paste_cases())),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
