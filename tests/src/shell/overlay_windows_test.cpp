/*
 * Checks the recording indicator badge and the preview window through the bridge commands that
 * create, show, hide and feed them, on the fake-backed ShellFixture. Both windows are looked up by
 * name in the shell's window list, which yields null until some command has created them. Phases
 * arm their auto-hide on the manual timers, so tests read the armed delays with pending_delays and
 * fire them with elapse at the moment they choose. Events the shell emits reach the recorded lists
 * through the event loop, so tests wait for them with spin_until before comparing.
 * indicator_position is tested on its own as a function of a screen rectangle and a scale.
 */
#include "src/shell/overlay_windows.h"
#include "tests/src/shell/shell_fixture.h"

#include <QWidget>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// At every scale listed the logical x is 1182, that is 1280 - 2 - 96 with the 96-pixel badge
// width. The last case puts the screen at an offset: 2560 - 2 - 96 = 2462 is added to its left
// edge of 1920, and y is its top of 120.
TEST(IndicatorPosition, StandsTwoPixelsFromTheRightEdgeAtTheTop)
{
    const struct {
        QRect screen;
        qreal scale;
        QPoint position;
    } cases[] = {
        {QRect(0, 0, 1280, 800), 1.0, QPoint(1182, 0)},
        {QRect(0, 0, 1280, 800), 2.0, QPoint(1182, 0)},
        {QRect(0, 0, 1280, 800), 1.5, QPoint(1182, 0)},
        {QRect(0, 0, 1280, 800), 1.25, QPoint(1182, 0)},  // physical 1600 - 2 - 120 = 1478
        {QRect(1920, 120, 2560, 1440), 1.0, QPoint(1920 + 2462, 120)},
    };
    // The scale goes into the failure message, because the first four cases differ only in scale.
    for (const auto &c : cases)
        EXPECT_EQ(native::indicator_position(c.screen, c.scale), c.position) << c.scale;
}

// Both window lookups return null until a command has created the window, which lets tests tell
// "never created" apart from "hidden".
class Overlays : public test::ShellFixture {
protected:
    QWidget *indicator() { return shell().windows().find(QStringLiteral("recording-indicator")); }
    QWidget *preview() { return shell().windows().find(QStringLiteral("preview")); }

    // The phase name is passed through unchanged, so tests can send misspelt names and check the
    // error that comes back.
    bridge::Result phase(const char *name)
    {
        return invoke("orvik_set_recording_indicator_phase", {{QStringLiteral("phase"), QString::fromUtf8(name)}});
    }
    bridge::Result show_preview(const QString &text)
    {
        return invoke("orvik_show_preview_window", {{QStringLiteral("text"), text}});
    }
};

// The first show creates the badge at a fixed 96x64, which the X11 test relies on for its expected
// geometry. Showing without activating, together with the focus and stay-on-top flags, keeps it
// from taking the focus away from the user's application.
TEST_F(Overlays, TheIndicatorIsACreatedOnceFocuslessBadge)
{
    ASSERT_EQ(invoke("orvik_show_recording_indicator"), test::kNull);
    QWidget *badge = indicator();
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->windowTitle(), QStringLiteral("Orvik recording"));
    EXPECT_EQ(badge->size(), QSize(96, 64));
    EXPECT_EQ(badge->minimumSize(), badge->maximumSize()) << "not resizable";
    EXPECT_TRUE(badge->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(badge->testAttribute(Qt::WA_TranslucentBackground));
    const Qt::WindowFlags flags = badge->windowFlags();
    for (Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
}

// The badge is moved by hand and then sent a phase. Both the widget pointer and its position must
// survive, so a later phase never rebuilds or re-places an existing badge.
TEST_F(Overlays, AnExistingIndicatorIsReusedWhereItStands)
{
    ASSERT_EQ(invoke("orvik_show_recording_indicator"), test::kNull);
    QWidget *badge = indicator();
    ASSERT_NE(badge, nullptr);
    badge->move(10, 10);
    ASSERT_TRUE(phase("recording"));
    EXPECT_EQ(indicator(), badge);
    EXPECT_EQ(badge->pos(), QPoint(10, 10)) << "an existing indicator keeps its place";
}

// Recording arms no timer at all, so the badge stays until some other phase changes it.
TEST_F(Overlays, RecordingStaysUntilTheNextPhase)
{
    ASSERT_EQ(phase("recording"), test::kNull);
    EXPECT_TRUE(indicator()->isVisible());
    EXPECT_TRUE(timers_->pending_delays().empty());
}

// Processing arms one 90-second hide. Elapse runs it, and the badge disappears.
TEST_F(Overlays, ProcessingHidesAfterNinetySeconds)
{
    ASSERT_EQ(phase("recording"), test::kNull);
    ASSERT_EQ(phase("processing"), test::kNull);
    EXPECT_TRUE(indicator()->isVisible());
    EXPECT_EQ(timers_->pending_delays(), (std::vector<std::chrono::milliseconds>{90s}));
    timers_->elapse();
    EXPECT_FALSE(indicator()->isVisible());
}

// The first two steps leave a badge that exists but is hidden. Done must show it again and arm its
// own 720 ms hide, which elapse then runs.
TEST_F(Overlays, DoneShowsAHiddenIndicatorAndHidesItAfterItsDelay)
{
    ASSERT_EQ(phase("processing"), test::kNull);
    timers_->elapse();
    ASSERT_FALSE(indicator()->isVisible());

    ASSERT_EQ(phase("done"), test::kNull);
    EXPECT_TRUE(indicator()->isVisible());
    EXPECT_EQ(timers_->pending_delays(), (std::vector<std::chrono::milliseconds>{720ms}));
    timers_->elapse();
    EXPECT_FALSE(indicator()->isVisible());
}

// Each of the three visible phases emits orvik:indicator-phase with its own name, in the order the
// phases were sent.
TEST_F(Overlays, EachVisiblePhaseIsAnnounced)
{
    auto &phases = record("orvik:indicator-phase");
    ASSERT_EQ(phase("recording"), test::kNull);
    ASSERT_EQ(phase("processing"), test::kNull);
    ASSERT_EQ(phase("done"), test::kNull);
    ASSERT_TRUE(test::spin_until([&] { return phases.size() == 3; }));
    EXPECT_EQ(phases, (std::vector<QJsonValue>{QStringLiteral("recording"), QStringLiteral("processing"),
                                               QStringLiteral("done")}));
}

// Each command comes after a done that armed its 720 ms hide. If the command did not cancel that
// hide, elapse would run it and the final check would fail. The result of the command is not
// checked, so the test holds whether the command succeeds or not.
TEST_F(Overlays, AnyLaterIndicatorCommandCancelsAnArmedHide)
{
    const std::vector<std::function<bridge::Result()>> later = {
        [&] { return phase("recording"); },
        [&] { return phase("paused"); },
        [&] { return invoke("orvik_show_recording_indicator"); },
    };
    for (const auto &command : later) {
        ASSERT_TRUE(phase("done"));
        command();
        if (!indicator()->isVisible())
            indicator()->show();  // an unknown phase leaves the window as it was
        timers_->elapse();
        EXPECT_TRUE(indicator()->isVisible());
    }
}

// Both commands only touch an existing badge, so the window list still has no indicator
// afterwards.
TEST_F(Overlays, HiddenAndHideNeverCreateTheIndicator)
{
    EXPECT_EQ(phase("hidden"), test::kNull);
    EXPECT_EQ(invoke("orvik_hide_recording_indicator"), test::kNull);
    EXPECT_EQ(indicator(), nullptr);
}

// Done creates the badge and announces itself; hidden hides it; show brings it back; hide hides it
// once more. Elapse then runs the 720 ms task that done armed. Only done appears among the events.
TEST_F(Overlays, HiddenAndHideHideTheIndicatorAndHiddenIsNotAnnounced)
{
    auto &phases = record("orvik:indicator-phase");
    ASSERT_TRUE(phase("done"));
    ASSERT_EQ(phase("hidden"), test::kNull);
    EXPECT_FALSE(indicator()->isVisible());
    ASSERT_TRUE(invoke("orvik_show_recording_indicator"));
    EXPECT_TRUE(indicator()->isVisible());
    ASSERT_EQ(invoke("orvik_hide_recording_indicator"), test::kNull);
    EXPECT_FALSE(indicator()->isVisible());
    timers_->elapse();  // the stale hide of "done" does nothing harmful

    ASSERT_TRUE(test::spin_until([&] { return !phases.empty(); }));
    EXPECT_EQ(phases, (std::vector<QJsonValue>{QStringLiteral("done")})) << "no event for hidden";
}

// The error quotes the phase exactly as sent, keeping its capital letter and trailing space, and
// the failed command creates no badge.
TEST_F(Overlays, AnUnknownPhaseFailsWithThePhaseAsPassed)
{
    auto result = phase("Paused ");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("unknown recording indicator phase: Paused "));
    EXPECT_EQ(indicator(), nullptr);
}

// With no preview shown yet, taking the text gives JSON null, not an empty string.
TEST_F(Overlays, BeforeAnyPreviewThereIsNoTextToTake)
{
    EXPECT_EQ(invoke("orvik_take_preview_text"), test::kNull);
}

// The first preview builds the window at 480x260, with a 360x200 minimum, and stores the text
// where orvik_take_preview_text finds it.
TEST_F(Overlays, TheFirstPreviewCreatesTheWindowWithTheText)
{
    ASSERT_EQ(show_preview(QStringLiteral("first")), test::kNull);
    QWidget *window = preview();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvik preview"));
    EXPECT_EQ(window->size(), QSize(480, 260));
    EXPECT_EQ(window->minimumSize(), QSize(360, 200));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(invoke("orvik_take_preview_text"), QJsonValue(QStringLiteral("first")));
}

// The first show creates the window, and no text is pushed for it. After a hide, the second show
// reuses the same widget and pushes its text on orvik:preview-text, so the recorded list holds
// only the second text. Taking the text twice returns it both times.
TEST_F(Overlays, ALaterPreviewShowsTheSameWindowAndPushesTheText)
{
    auto &pushed = record("orvik:preview-text");
    ASSERT_EQ(show_preview(QStringLiteral("first")), test::kNull);
    QWidget *window = preview();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(invoke("orvik_hide_preview_window"), test::kNull);
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(show_preview(QStringLiteral("   ")), test::kNull) << "blanks are text";
    EXPECT_EQ(preview(), window);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(test::spin_until([&] { return !pushed.empty(); }));
    EXPECT_EQ(pushed, (std::vector<QJsonValue>{QStringLiteral("   ")})) << "only the existing window is pushed to";
    EXPECT_EQ(invoke("orvik_take_preview_text"), QJsonValue(QStringLiteral("   ")));
    EXPECT_EQ(invoke("orvik_take_preview_text"), QJsonValue(QStringLiteral("   "))) << "taking does not clear";
}

// An empty QString is refused with an error and does not overwrite the text that was stored by the
// earlier preview.
TEST_F(Overlays, AnEmptyPreviewIsRefusedAndKeepsThePendingText)
{
    ASSERT_TRUE(show_preview(QStringLiteral("kept")));
    auto result = show_preview(QString());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("preview payload is empty"));
    EXPECT_EQ(invoke("orvik_take_preview_text"), QJsonValue(QStringLiteral("kept")));
}

// Hiding before any preview returns null and still leaves the window list without a preview.
TEST_F(Overlays, HidingAPreviewThatNeverExistedSucceeds)
{
    EXPECT_EQ(invoke("orvik_hide_preview_window"), test::kNull);
    EXPECT_EQ(preview(), nullptr);
}

}  // namespace
