// The preview window's view: where its text comes from, and what Paste,
// Copy, Dismiss and Escape do through the native layer.

#include "ui/core/overlays/preview_view.h"
#include "ui/core/overlays/recording_indicator_view.h"
#include "ui/core/window/main_window.h"
#include "ui/ui_layer.h"

#include "bridge/event_table.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvik;
using namespace orvik::ui;

namespace {

// Name of the event that carries a pushed preview text. Tests send it through the fake bridge to
// play a new transcript arriving, or a payload the view must ignore.
const QString kPreviewEvent = QString::fromLatin1(bridge::events::kPreviewText);

// Looks a button up by object name and returns null if the view has no child of that name. Every
// button in these tests is reached this way, so object names in the view must stay as written
// here.
QPushButton *button(PreviewView &view, const char *name)
{
    return view.findChild<QPushButton *>(QString::fromLatin1(name));
}

// The body label shows the transcript, the waiting placeholder or the connection failure message,
// as the tests below check.
QLabel *body(PreviewView &view)
{
    return view.findChild<QLabel *>(QStringLiteral("previewBody"));
}

// Lets queued bridge replies arrive.
void settle()
{
    // Repeating the pass lets replies posted while earlier replies are handled arrive too. Paste's
    // chain of hide, paste and hide needs more than one step.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

// A previewText in the query string is decoded, so %20 becomes a space, and is shown at once. With
// it the view sends no command and does not react to the pushed event afterwards.
TEST(PreviewView, TheTextGivenToThePageIsShownWithoutAskingTheNativeLayer)
{
    test::FakeBridge bridge;
    PreviewView view(&bridge, QStringLiteral("view=preview&previewText=Hello%20there"));
    settle();
    EXPECT_EQ(view.text(), QStringLiteral("Hello there"));
    EXPECT_EQ(body(view)->text(), QStringLiteral("Hello there"));
    EXPECT_TRUE(bridge.calls().isEmpty());
    bridge.send(kPreviewEvent, QStringLiteral("ignored"));  // never subscribed
    EXPECT_EQ(view.text(), QStringLiteral("Hello there"));
}

// Without previewText the view shows a placeholder with Paste and Copy disabled. It asks the
// bridge once for a text already waiting, then follows pushed texts.
TEST(PreviewView, PicksUpATextSentBeforeItWasReadyThenFollowsNewTexts)
{
    test::FakeBridge bridge;
    // The take command is answered with a text, so the body is filled from the reply rather than
    // from the query string.
    bridge.answer(QStringLiteral("orvik_take_preview_text"), QStringLiteral("sent early"));
    PreviewView view(&bridge, QStringLiteral("view=preview"));
    // Checked before settle(): the reply has not been delivered yet, so the placeholder shows and
    // both buttons are disabled.
    EXPECT_EQ(body(view)->text(), QStringLiteral("Waiting for transcript…"));
    EXPECT_FALSE(button(view, "previewPaste")->isEnabled());
    EXPECT_FALSE(button(view, "previewCopy")->isEnabled());
    settle();
    // Exactly one command, the take request; following later texts needs no further commands.
    EXPECT_EQ(bridge.commandNames(), QStringList{QStringLiteral("orvik_take_preview_text")});
    EXPECT_EQ(body(view)->text(), QStringLiteral("sent early"));
    EXPECT_TRUE(button(view, "previewPaste")->isEnabled());

    bridge.send(kPreviewEvent, QStringLiteral("second text"));
    EXPECT_EQ(view.text(), QStringLiteral("second text"));
    // A payload that is not a string is dropped, and the last text stays.
    bridge.send(kPreviewEvent, QJsonValue(42));  // not a text
    EXPECT_EQ(view.text(), QStringLiteral("second text"));

    // A right-to-left dictation reads right to left.
    bridge.send(kPreviewEvent, QStringLiteral("שלום עולם"));
    // The body's layout direction follows the script of the text. Here the Hebrew text turns it
    // right to left.
    EXPECT_EQ(body(view)->layoutDirection(), Qt::RightToLeft);
}

// A null answer means nothing is waiting, so the placeholder stays. A failed take command puts a
// connection message in both the status and the body.
TEST(PreviewView, NothingWaitingKeepsThePlaceholderAndAFailedConnectionSaysSo)
{
    test::FakeBridge idle;
    idle.answer(QStringLiteral("orvik_take_preview_text"), QJsonValue());
    // An empty query string behaves like one without previewText: the take command is still sent.
    PreviewView waiting(&idle, QString());
    settle();
    EXPECT_EQ(body(waiting)->text(), QStringLiteral("Waiting for transcript…"));

    test::FakeBridge broken;
    broken.fail(QStringLiteral("orvik_take_preview_text"), QStringLiteral("no shell"));
    PreviewView failed(&broken, QString());
    settle();
    EXPECT_EQ(failed.status(), QStringLiteral("Couldn’t connect to Orvik. Close the preview and try again."));
    EXPECT_EQ(body(failed)->text(), *failed.status());
    // A text arriving later replaces the failure.
    broken.send(kPreviewEvent, QStringLiteral("late"));
    // The status is cleared to nullopt, not just replaced, once a text arrives.
    EXPECT_EQ(failed.status(), std::nullopt);
    EXPECT_EQ(body(failed)->text(), QStringLiteral("late"));
}

// The expected order is: hide the window, send the text to paste_into_active_window, then hide
// again after the paste reply. The status reads Pasting… before any reply has been handled.
TEST(PreviewView, PasteStepsAsideThenPastesAndHides)
{
    test::FakeBridge bridge;
    PreviewView view(&bridge, QStringLiteral("previewText=ready"));
    QTest::mouseClick(button(view, "previewPaste"), Qt::LeftButton);
    EXPECT_EQ(view.status(), QStringLiteral("Pasting…"));
    settle();
    EXPECT_EQ(bridge.commandNames(),
              (QStringList{"orvik_hide_preview_window", "paste_into_active_window", "orvik_hide_preview_window"}));
    // The paste command carries the text under the "text" key of its arguments.
    EXPECT_EQ(bridge.argsOf("paste_into_active_window").first().value("text").toString(), QStringLiteral("ready"));
}

// When the paste command fails, the second hide is not sent. The text is kept, and the status
// label becomes visible with the failure message.
TEST(PreviewView, AFailedPasteSaysSoAndKeepsTheText)
{
    test::FakeBridge bridge;
    bridge.fail(QStringLiteral("paste_into_active_window"), QStringLiteral("no accessibility"));
    PreviewView view(&bridge, QStringLiteral("previewText=ready"));
    QTest::mouseClick(button(view, "previewPaste"), Qt::LeftButton);
    settle();
    EXPECT_EQ(view.status(), QStringLiteral("Couldn’t paste. Copy the transcript instead."));
    EXPECT_EQ(view.text(), QStringLiteral("ready"));
    EXPECT_EQ(bridge.argsOf("orvik_hide_preview_window").size(), 1);  // only the step aside
    auto *status = view.findChild<QLabel *>(QStringLiteral("previewStatus"));
    EXPECT_TRUE(status->isVisibleTo(&view));
    EXPECT_EQ(status->text(), *view.status());
}

// Each case swaps in a clipboard writer that records the text and returns the case's result.
// Success shows a confirmation and hides once. Failure shows a message and does not hide. Neither
// path pastes.
TEST(PreviewView, CopyWritesTheClipboardThenHidesOrReportsTheFailure)
{
    struct Case {
        bool writes;
        QString status;
        int hides;
    };
    for (const Case &c : {Case{true, QStringLiteral("Copied to clipboard."), 1},
                          Case{false, QStringLiteral("Couldn’t copy. Try again."), 0}}) {
        test::FakeBridge bridge;
        PreviewView view(&bridge, QStringLiteral("previewText=copy%20me"));
        QStringList written;
        view.setClipboardWriter([&](const QString &text) {
            written << text;
            return c.writes;
        });
        QTest::mouseClick(button(view, "previewCopy"), Qt::LeftButton);
        settle();
        EXPECT_EQ(written, QStringList{QStringLiteral("copy me")});
        EXPECT_EQ(view.status(), c.status);
        EXPECT_EQ(bridge.argsOf("orvik_hide_preview_window").size(), c.hides);
        EXPECT_TRUE(bridge.argsOf("paste_into_active_window").isEmpty());
    }
}

// Escape from a child button, Escape on the view, Dismiss and the close button each send one hide
// and no paste: four commands in all. Every hide fails, showing that the text and status stay as
// they were.
TEST(PreviewView, EscapeDismissAndTheCloseButtonHideWithoutPasting)
{
    test::FakeBridge bridge;
    bridge.fail(QStringLiteral("orvik_hide_preview_window"), QStringLiteral("ignored"));
    PreviewView view(&bridge, QStringLiteral("previewText=keep"));
    view.show();
    // An Escape pressed on a focused child still reaches the view.
    QTest::keyClick(button(view, "previewPaste"), Qt::Key_Escape);  // from inside the page
    QTest::keyClick(&view, Qt::Key_Escape);
    QTest::mouseClick(button(view, "previewDismiss"), Qt::LeftButton);
    auto *close = button(view, "previewClose");
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Dismiss preview"));
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_EQ(bridge.commandNames(), QStringList(4, QStringLiteral("orvik_hide_preview_window")));
    EXPECT_EQ(view.text(), QStringLiteral("keep"));  // a failed hide changes nothing
    EXPECT_EQ(view.status(), std::nullopt);
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Orvik transcript preview"));
}

// With a null bridge, the view shows the placeholder and sets no status. No take request is
// possible.
TEST(PreviewView, WithoutTheNativeLayerOnlyThePageTextIsShown)
{
    PreviewView view(nullptr, QStringLiteral("view=preview"));
    settle();
    EXPECT_EQ(body(view)->text(), QStringLiteral("Waiting for transcript…"));
    EXPECT_EQ(view.status(), std::nullopt);
}

// create_view maps a window name to its widget type. The test takes ownership of each returned
// widget through unique_ptr.
TEST(UiLayer, BuildsTheOverlayViewsForTheirWindows)
{
    test::FakeBridge bridge;
    UiLayer layer(bridge);
    std::unique_ptr<QWidget> preview(layer.create_view(QStringLiteral("preview"), QStringLiteral("view=preview")));
    std::unique_ptr<QWidget> indicator(
        layer.create_view(QStringLiteral("recording-indicator"), QStringLiteral("view=recording-indicator")));
    std::unique_ptr<QWidget> main(layer.create_view(QStringLiteral("main"), QString()));
    EXPECT_NE(qobject_cast<PreviewView *>(preview.get()), nullptr);
    EXPECT_NE(qobject_cast<RecordingIndicatorView *>(indicator.get()), nullptr);
    EXPECT_NE(qobject_cast<MainWindowRoot *>(main.get()), nullptr);
    settle();
    // The preview asks for its text once; the indicator only listens.
    EXPECT_EQ(bridge.commandNames().count(QStringLiteral("orvik_take_preview_text")), 1);
}
