// The text commands on a real X session (Xvfb, openbox): pastes and copies
// reach a text field of another process through XTest and the X clipboard,
// and the window context names that process's window.

#include "src/wiring/native_layer.h"
#include "tests/src/text/desktop/peer_process.h"
#include "tests/support/bridge_helpers.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// Each test gets a fresh native layer, and its commands are awaited through the bridge.
class TextOnTheDesktop : public ::testing::Test {
protected:
    // setxkbmap changes the layout for the whole X server, so the suite ends by putting "us" back.
    static void TearDownTestSuite() { test::run_tool("setxkbmap", {"us"}); }

    bridge::Result invoke(const char *command, const QJsonObject &args = {})
    {
        return test::invoke_and_wait(layer_.bridge(), QString::fromLatin1(command), args);
    }

    native::NativeLayer layer_;
};

// Each case switches the server's keyboard layout, then pastes into the peer's cleared field. The
// payload holds non-ASCII letters and the layout's arguments, for example "Grüße — dictated via us
// -variant dvorak", so each case must land in full and as its own text.
TEST_F(TextOnTheDesktop, PasteLandsInAnotherApplicationsFieldWhateverTheLayout)
{
    struct Case {
        const char *name;
        QStringList layout;
    } cases[] = {
        {"v on its usual key", {"us"}},
        {"v on another key", {"us", "-variant", "dvorak"}},
        {"no v in the layout: a spare key is mapped for it", {"ru"}},
    };
    test::PeerProcess peer(QStringLiteral("Paste peer"));
    ASSERT_TRUE(peer.wait_ready());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(test::run_tool("setxkbmap", c.layout).exit_code, 0);
        peer.set_text(QString());
        const QString payload = QStringLiteral("Grüße — dictated via %1").arg(c.layout.join(' '));

        auto result = invoke("paste_into_active_window", {{"text", payload}});

        ASSERT_TRUE(result) << qPrintable(result.error());
        EXPECT_TRUE(peer.wait_text(payload)) << qPrintable(peer.text());
    }
}

// A key pressed through xdotool is still down when the paste starts and is released 300 ms later.
// The paste must wait for that release, whether the key is a plain modifier or F9 grabbed on the
// root window.
TEST_F(TextOnTheDesktop, KeysTheUserStillHoldsDoNotSpoilTheShortcut)
{
    struct Case {
        const char *name;
        const char *key;
        bool grabbed;
    } cases[] = {
        {"Shift held would make Ctrl+Shift+V", "shift", false},
        {"the hotkey's own key held keeps the keyboard grabbed", "F9", true},
    };
    test::PeerProcess peer(QStringLiteral("Held keys peer"));
    ASSERT_TRUE(peer.wait_ready());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test::HotkeyGrab> grab;
        if (c.grabbed)
            grab.emplace(c.key);
        peer.set_text(QString());
        ASSERT_EQ(test::run_tool("xdotool", {"keydown", c.key}).exit_code, 0);
        // The user lets go a moment after the paste started.
        QTimer::singleShot(300, [key = QString::fromLatin1(c.key)] {
            QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("keyup"), key});
        });

        auto result = invoke("paste_into_active_window", {{"text", "typed after the release"}});

        ASSERT_TRUE(result) << qPrintable(result.error());
        EXPECT_TRUE(peer.wait_text(QStringLiteral("typed after the release"))) << qPrintable(peer.text());
        // Releases the key again so that no key stays down into the next case.
        test::run_tool("xdotool", {"keyup", c.key});
    }
}

// With F9 grabbed and held through the whole paste, the paste must fail after its one-second wait
// with this exact message, leave the text on the clipboard, and leave the peer's field empty.
TEST_F(TextOnTheDesktop, AKeyHeldPastTheWaitFailsThePasteInsteadOfLosingIt)
{
    test::PeerProcess peer(QStringLiteral("Held hotkey peer"));
    ASSERT_TRUE(peer.wait_ready());
    test::HotkeyGrab grab("F9");
    peer.set_text(QString());
    ASSERT_EQ(test::run_tool("xdotool", {"keydown", "F9"}).exit_code, 0);

    auto result = invoke("paste_into_active_window", {{"text", "never typed"}});
    // The key is released before the checks, so a failed assertion cannot leave F9 held for later
    // tests.
    test::run_tool("xdotool", {"keyup", "F9"});

    ASSERT_FALSE(result) << "a shortcut the grab swallows is no paste";
    EXPECT_EQ(result.error(), QStringLiteral("could not initialise input synthesiser: a key is still held down after "
                                             "1 s, so the shortcut would not reach the application"));
    EXPECT_EQ(test::run_tool("xclip", {"-o", "-selection", "clipboard"}).out, QByteArray("never typed"))
        << "the text stays on the clipboard for the caller's fallback";
    EXPECT_EQ(peer.text(), QString());
}

struct ClipboardFormats {
    QByteArray targets;
    QByteArray text;
    QByteArray html;
    QByteArray png;
};

// Each format is read with its own xclip run through run_tool, so the event loop keeps running and
// this process can answer requests for a clipboard it owns.
ClipboardFormats read_clipboard_with_xclip()
{
    auto read = [](const char *target) {
        return test::run_tool("xclip", {"-o", "-selection", "clipboard", "-t", target}).out;
    };
    return {read("TARGETS"), read("UTF8_STRING"), read("text/html"), read("image/png")};
}

// The peer holds "hello  brave  world" and "select 5 9" picks 9 characters from index 5, which
// gives "  brave  ". Replacing them with " bold " gives "hello" + " bold " + "world" = "hello bold
// world". The snapshot's text answer is later handed to restore, which must bring back the text,
// HTML and image forms byte for byte.
TEST_F(TextOnTheDesktop, SelectionIsReadReplacedAndTheWholeClipboardComesBack)
{
    test::PeerProcess peer(QStringLiteral("Selection peer"));
    ASSERT_TRUE(peer.wait_ready());
    peer.set_text(QStringLiteral("hello  brave  world"));
    peer.send("select 5 9");  // "  brave  ", blanks included
    ASSERT_TRUE(peer.offer_clipboard());
    const ClipboardFormats before = read_clipboard_with_xclip();
    ASSERT_EQ(before.text, QByteArray("Quarterly plan"));
    // The peer's offer also includes an image, and the check at the end proves it survives.
    ASSERT_TRUE(before.png.startsWith("\x89PNG"));

    auto previous = invoke("selection_transform_snapshot_clipboard");
    ASSERT_TRUE(previous) << qPrintable(previous.error());
    EXPECT_EQ(previous->toString(), QStringLiteral("Quarterly plan"));

    auto selection = invoke("selection_transform_read_selection");
    ASSERT_TRUE(selection) << qPrintable(selection.error());
    EXPECT_EQ(selection->toString(), QStringLiteral("  brave  "));

    ASSERT_TRUE(invoke("selection_transform_paste", {{"transformed", " bold "}}));
    EXPECT_TRUE(peer.wait_text(QStringLiteral("hello bold world"))) << qPrintable(peer.text());

    ASSERT_TRUE(invoke("selection_transform_restore_clipboard", {{"previous", *previous}}));
    const ClipboardFormats after = read_clipboard_with_xclip();
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.html, before.html);
    EXPECT_EQ(after.png, before.png) << "the image survives the rewrite";
}

// "select 6 5" takes "brave" from "hello brave world". A window of this process is then made
// active, yet the paste must still reach the peer, and the picker's field must stay empty.
TEST_F(TextOnTheDesktop, ARewriteGoesBackToTheWindowTheSelectionCameFromThoughThePickerTookTheKeyboard)
{
    test::PeerProcess peer(QStringLiteral("Rewrite target"));
    ASSERT_TRUE(peer.wait_ready());
    peer.set_text(QStringLiteral("hello brave world"));
    peer.send("select 6 5");
    auto previous = invoke("selection_transform_snapshot_clipboard");
    ASSERT_TRUE(previous) << qPrintable(previous.error());
    auto selection = invoke("selection_transform_read_selection");
    ASSERT_TRUE(selection) << qPrintable(selection.error());
    ASSERT_EQ(selection->toString(), QStringLiteral("brave"));

    // A window of this process takes the keyboard, as the picker does.
    QWidget picker;
    picker.setWindowTitle(QStringLiteral("Picker"));
    auto *field = new QLineEdit(&picker);
    picker.resize(240, 80);
    picker.show();
    picker.activateWindow();
    // Waits until the picker is really active; otherwise the test would show nothing about the
    // keyboard having moved.
    ASSERT_TRUE(test::spin_until([&] { return picker.isActiveWindow(); }));

    ASSERT_TRUE(invoke("selection_transform_paste", {{"transformed", "bold"}}));
    EXPECT_TRUE(peer.wait_text(QStringLiteral("hello bold world"))) << qPrintable(peer.text());
    EXPECT_TRUE(field->text().isEmpty()) << "nothing was pasted into the picker";
    ASSERT_TRUE(invoke("selection_transform_restore_clipboard", {{"previous", *previous}}));
}

// Runs a snapshot while a timer ticks on the GUI thread; gives the answer
// and the longest the GUI thread went without a tick.
struct SnapshotRun {
    bridge::Result answer;
    std::chrono::milliseconds longest_gap{0};
};

// A 20 ms ticker records the longest time between ticks while invoke_and_wait spins the event loop
// for the snapshot. If the GUI thread blocks, the next tick comes late and raises longest_gap; the
// first gap is measured from since.start().
SnapshotRun snapshot_watching_the_gui(bridge::Bridge &bridge)
{
    SnapshotRun run;
    QElapsedTimer since;
    since.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { run.longest_gap = std::max(run.longest_gap, std::chrono::milliseconds(since.restart())); });
    ticker.start(20);
    run.answer = test::invoke_and_wait(bridge, QStringLiteral("selection_transform_snapshot_clipboard"));
    return run;
}

// Qt blocks for five seconds on an owner that does not answer; the snapshot
// must neither wait that long nor hold the GUI thread meanwhile.
constexpr std::chrono::milliseconds kGuiStallLimit{2000};

// The peer's "offer-large 48" offer includes a very large format. The snapshot must still answer
// with the text within the stall limit, and after restore the large format must be gone from the
// targets while the text is back.
TEST_F(TextOnTheDesktop, AHugeClipboardFormatIsLeftOutWithoutStallingTheWindow)
{
    test::PeerProcess peer(QStringLiteral("Large clipboard peer"));
    ASSERT_TRUE(peer.wait_ready());
    ASSERT_TRUE(peer.offer_clipboard("offer-large 48"));
    const SnapshotRun run = snapshot_watching_the_gui(layer_.bridge());
    ASSERT_TRUE(run.answer) << qPrintable(run.answer.error());
    EXPECT_EQ(run.answer->toString(), QStringLiteral("Quarterly plan"));
    EXPECT_LT(run.longest_gap, kGuiStallLimit);

    ASSERT_TRUE(invoke("selection_transform_restore_clipboard", {{"previous", *run.answer}}));
    const QByteArray targets = test::run_tool("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"}).out;
    EXPECT_FALSE(targets.contains("application/x-large-drawing")) << targets.constData();
    EXPECT_EQ(test::run_tool("xclip", {"-o", "-selection", "clipboard"}).out, QByteArray("Quarterly plan"));
}

// A second X client becomes the clipboard owner through a 1 by 1 input-only window and then never
// reads an event. The snapshot must fail with the timeout message, and the GUI thread must not go
// without a tick for the stall limit.
TEST_F(TextOnTheDesktop, AClipboardOwnerThatNeverAnswersFailsTheSnapshotInTime)
{
    // Owns the clipboard on a connection of its own and never reads a request.
    xcb_connection_t *silent = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(silent));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(silent)).data;
    const xcb_window_t window = xcb_generate_id(silent);
    xcb_create_window(silent, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    // The 9 is the length of "CLIPBOARD", and 0 lets the server create the atom if it does not
    // exist yet.
    auto *interned = xcb_intern_atom_reply(silent, xcb_intern_atom(silent, 0, 9, "CLIPBOARD"), nullptr);
    xcb_set_selection_owner(silent, window, interned->atom, XCB_CURRENT_TIME);
    std::free(interned);
    // Waiting for any reply means the server has handled the earlier requests, so the ownership is
    // set before the snapshot starts.
    std::free(xcb_get_input_focus_reply(silent, xcb_get_input_focus(silent), nullptr));  // in place now

    const SnapshotRun run = snapshot_watching_the_gui(layer_.bridge());
    ASSERT_FALSE(run.answer);
    EXPECT_EQ(run.answer.error(),
              QStringLiteral("could not read clipboard: the clipboard's owner did not answer in time"));
    EXPECT_LT(run.longest_gap, kGuiStallLimit);
    // Disconnecting ends the silent client, and with it its ownership of the clipboard.
    xcb_disconnect(silent);
}

// The peer has text but no selection, so the read succeeds with an empty string instead of an
// error.
TEST_F(TextOnTheDesktop, NothingSelectedReadsAsTheEmptyText)
{
    test::PeerProcess peer(QStringLiteral("Empty selection peer"));
    ASSERT_TRUE(peer.wait_ready());
    peer.set_text(QStringLiteral("no selection here"));
    auto selection = invoke("selection_transform_read_selection");
    ASSERT_TRUE(selection) << qPrintable(selection.error());
    EXPECT_EQ(selection->toString(), QString());
}

TEST_F(TextOnTheDesktop, WindowContextNamesTheActiveWindow)
{
    // The title has blanks around it, and the context's rawTitle must come back without them.
    test::PeerProcess peer(QStringLiteral("  Quarterly report — Peer  "));
    ASSERT_TRUE(peer.wait_ready());
    auto context = invoke("get_active_window_context");
    ASSERT_TRUE(context) << qPrintable(context.error());
    // The window is matched by its bundle with high confidence, even though its app key stays
    // "unknown".
    EXPECT_EQ(context->toObject(), (QJsonObject{{"appKey", "unknown"},
                                                {"matchedBy", "bundle"},
                                                {"rawProcess", "text_field_peer"},
                                                {"rawBundle", "org.orvik.TextFieldPeer"},
                                                {"rawTitle", "Quarterly report — Peer"},
                                                {"confidence", "high"}}));
}

// The CLI is a separate program; run_tool keeps this process's event loop running while the CLI
// runs, and "null\n" is the printed success reply.
TEST_F(TextOnTheDesktop, CliPasteStaysUntilTheTargetHasTheText)
{
    test::PeerProcess peer(QStringLiteral("CLI peer"));
    ASSERT_TRUE(peer.wait_ready());
    // The CLI owns the clipboard it pastes from; had it quit right after the
    // keystroke, the field would find no owner to read from.
    auto run = test::run_tool(QStringLiteral(ORVIK_CLI),
                              {"invoke", "paste_into_active_window", R"({"text":"pasted from a script"})"});
    EXPECT_EQ(run.exit_code, 0) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray("null\n"));
    EXPECT_TRUE(peer.wait_text(QStringLiteral("pasted from a script"))) << qPrintable(peer.text());
}

}  // namespace
