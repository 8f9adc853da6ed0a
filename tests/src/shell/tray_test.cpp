/*
 * Covers the tray from the outside: the tooltip text rule, the tray built at start-up, the menu
 * and clicks that show, hide or quit, and the recording command that blinks the icon. Each fixture
 * test sets an application window icon, calls build() to install the start-up steps and start the
 * shell, and only then drives the tray through its stored setup or the bridge commands. The
 * `tray_` object keeps the setup it was given, each image it was shown and its tooltip, and can be
 * told to fail. `timers_` holds pending delays that `elapse()` fires, so blink timing is traced
 * step by step without real waiting.
 */
#include "src/shell/shell_commands.h"
#include "src/shell/tray.h"
#include "src/shell/tray_images.h"
#include "tests/src/shell/shell_fixture.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <QWidget>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// Builds long inputs for the cut rule; each emoji piece is one character but two UTF-16 units, so
// 80 emoji make a QString of length 160.
QString repeat(const char *piece, int times)
{
    return QString::fromUtf8(piece).repeated(times);
}

// Empty text gives the fixed default tooltip, and any other text follows "Orvik · last: " as is,
// with its blanks and newline kept. Exactly 80 characters stay whole, while 81 are cut to 80 plus
// an ellipsis. The emoji rows show that 80 emoji (160 units) are not cut, so the limit counts
// characters, not UTF-16 units.
TEST(TrayTooltip, CutsAtEightyCharactersAndCountsCharactersNotUnits)
{
    const struct {
        QString text;
        QString tooltip;
    } cases[] = {
        {QString(), QStringLiteral("Orvik — Type at the speed of speech")},
        {QStringLiteral(" hi\n"), QStringLiteral("Orvik · last:  hi\n")},
        {repeat("a", 80), QStringLiteral("Orvik · last: ") + repeat("a", 80)},
        {repeat("a", 81), QStringLiteral("Orvik · last: ") + repeat("a", 80) + QStringLiteral("…")},
        {repeat("😀", 80), QStringLiteral("Orvik · last: ") + repeat("😀", 80)},
        {repeat("😀", 81), QStringLiteral("Orvik · last: ") + repeat("😀", 80) + QStringLiteral("…")},
    };
    // Streaming the input text names the failing case in the test output.
    for (const auto &c : cases)
        EXPECT_EQ(native::tray_tooltip_for(c.text), c.tooltip) << c.text.toStdString();
}

class Tray : public test::ShellFixture {
protected:
    // Start-up refuses to build the tray without a default window icon, so each test starts with
    // the idle image as that icon.
    void SetUp() override
    {
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(native::tray_image(native::TrayImage::Idle))));
    }
    // The window icon is application-wide, so it is cleared for the next test.
    void TearDown() override { QApplication::setWindowIcon(QIcon()); }

    // The start-up steps must be installed before start(), and the tray's setup only exists once
    // start() has succeeded.
    void build()
    {
        native::install_shell_startup_steps(shell());
        ASSERT_TRUE(shell().start());
        ASSERT_TRUE(tray_->setup());
    }

    // Plays the tray host's menu callback with an item id, as a user click would; it needs build()
    // first, since it uses the stored setup.
    void choose(const char *id) { tray_->setup()->on_menu_item(QString::fromLatin1(id)); }

    QWidget *main_window() { return shell().windows().find(QStringLiteral("main")); }

    // Needs at least one image shown since build(), as it reads the newest entry.
    QImage last_image() { return tray_->images().back(); }
    static QImage idle_image() { return native::tray_image(native::TrayImage::Idle); }
    static QImage recording_image() { return native::tray_image(native::TrayImage::Recording); }

    // The argument object both recording calls take, for example {"recording": true}.
    static QJsonObject recording(bool on) { return {{QStringLiteral("recording"), on}}; }
};

// No build() here, so both commands find no tray and give the same error.
TEST_F(Tray, CommandsBeforeTheTrayExistsFail)
{
    auto result = invoke("orvik_set_tray_tooltip", {{QStringLiteral("text"), QStringLiteral("x")}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("tray icon not initialised"));
    result = invoke("orvik_set_tray_recording", recording(true));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("tray icon not initialised"));
}

// Undoes SetUp's icon, so start() fails with a message naming the default window icon and the tray
// never gets a setup.
TEST_F(Tray, WithoutADefaultWindowIconStartUpFails)
{
    QApplication::setWindowIcon(QIcon());
    native::install_shell_startup_steps(shell());
    auto started = shell().start();
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().contains(QLatin1StringView("default window icon"))) << started.error().toStdString();
    EXPECT_FALSE(tray_->setup());
}

// The menu is compared as id and text pairs in order; the pair of empty strings stands for the
// separator.
TEST_F(Tray, IsBuiltWithItsIdTooltipIconAndMenu)
{
    build();
    const auto setup = *tray_->setup();
    EXPECT_EQ(setup.id, QStringLiteral("orvik-main"));
    EXPECT_EQ(setup.tooltip, QStringLiteral("Orvik — Voice Typing"));
    EXPECT_FALSE(setup.icon.isNull());
    std::vector<std::pair<QString, QString>> menu;
    for (const auto &entry : setup.menu)
        menu.emplace_back(entry.id, entry.text);
    EXPECT_EQ(menu, (std::vector<std::pair<QString, QString>>{
                        {QStringLiteral("show"), QStringLiteral("Open Orvik")},
                        {QStringLiteral("hide"), QStringLiteral("Hide window")},
                        {QStringLiteral("start-recording"), QStringLiteral("Start Recording")},
                        {QStringLiteral("view-history"), QStringLiteral("View History")},
                        {QString(), QString()},
                        {QStringLiteral("quit"), QStringLiteral("Quit Orvik")},
                    }));
}

TEST_F(Tray, HideAndALeftClickHideAndShowTheMainWindow)
{
    build();
    choose("hide");
    EXPECT_FALSE(main_window()->isVisible());
    tray_->setup()->on_left_click();
    EXPECT_TRUE(main_window()->isVisible());
}

// The listener notes visibility at the moment each event arrives. "no-such-item" sends nothing, so
// exactly two events are awaited, and the spin waits for them rather than expecting them at once.
TEST_F(Tray, ActionItemsShowTheWindowBeforeTheUserInterfaceHearsOfThem)
{
    build();
    auto &actions = record("orvik:tray-action");
    main_window()->hide();
    bool visible_when_heard = false;
    bridge().listen(QStringLiteral("orvik:tray-action"),
                    [&](const QJsonValue &) { visible_when_heard = main_window()->isVisible(); });
    choose("start-recording");
    choose("view-history");
    choose("no-such-item");
    ASSERT_TRUE(test::spin_until([&] { return actions.size() == 2; }));
    EXPECT_TRUE(visible_when_heard);
    EXPECT_EQ(actions, (std::vector<QJsonValue>{QStringLiteral("start-recording"), QStringLiteral("view-history")}));
}

TEST_F(Tray, ShowBringsTheMainWindowBack)
{
    build();
    main_window()->hide();
    choose("show");
    EXPECT_TRUE(main_window()->isVisible());
}

// Quit is scheduled with a zero delay so that it runs inside exec(); the guard makes a quit that
// does nothing end with 7 after ten seconds instead of hanging the test.
TEST_F(Tray, QuitEndsTheEventLoopWithCodeZero)
{
    build();
    QTimer::singleShot(0, [&] { choose("quit"); });
    QTimer guard;  // ends the loop with another code if quitting does nothing
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(10s);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// With a tray host present, closing only hides the window, so a left click can show it again.
TEST_F(Tray, ClosingTheWindowHidesItWhileATrayCanBringItBack)
{
    build();
    main_window()->close();
    EXPECT_FALSE(main_window()->isVisible());
    tray_->setup()->on_left_click();
    EXPECT_TRUE(main_window()->isVisible());
}

// With the host marked unavailable, the close from inside the event loop must end exec() with 0;
// the guard's 7 marks a close that did nothing.
TEST_F(Tray, WithoutATrayHostClosingTheWindowQuits)
{
    build();
    tray_->set_host_available(false);
    // Hidden with no tray to bring it back, the app would be stranded.
    QTimer::singleShot(0, [&] { main_window()->close(); });
    QTimer guard;  // ends the loop with another code if closing does nothing
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(10s);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// Success answers null, and the stored tooltip uses the same prefix rule as tray_tooltip_for.
TEST_F(Tray, TooltipCommandSetsTheText)
{
    build();
    EXPECT_EQ(invoke("orvik_set_tray_tooltip", {{QStringLiteral("text"), QStringLiteral("hello")}}), test::kNull);
    EXPECT_EQ(tray_->tooltip(), QStringLiteral("Orvik · last: hello"));
}

// The tray's own error text is passed on behind a fixed prefix.
TEST_F(Tray, TooltipCommandReportsAFailure)
{
    build();
    tray_->fail_tooltips_with(QStringLiteral("no host"));
    auto result = invoke("orvik_set_tray_tooltip", {{QStringLiteral("text"), QStringLiteral("x")}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("could not update tray tooltip: no host"));
}

// The rhythm traced: turning recording on shows the recording image at once and arms one 600 ms
// delay. The first tick shows idle and re-arms a single 600 ms delay, and the next tick shows
// recording again, so exactly one delay is pending after each step.
TEST_F(Tray, RecordingBlinksEverySixHundredMilliseconds)
{
    build();
    ASSERT_EQ(invoke("orvik_set_tray_recording", recording(true)), test::kNull);
    EXPECT_EQ(last_image(), recording_image());
    EXPECT_EQ(timers_->pending_delays(), (std::vector<std::chrono::milliseconds>{600ms}));
    timers_->elapse();
    EXPECT_EQ(last_image(), idle_image());
    EXPECT_EQ(timers_->pending_delays(), (std::vector<std::chrono::milliseconds>{600ms}));
    timers_->elapse();
    EXPECT_EQ(last_image(), recording_image());
}

// After two ticks the recording image is showing again. Stopping shows idle at once, and the
// blink's pending tick then fires without adding an image or arming a new delay.
TEST_F(Tray, StoppingShowsTheIdleImageAndTheStaleBlinkEndsWithoutTouchingIt)
{
    build();
    ASSERT_TRUE(invoke("orvik_set_tray_recording", recording(true)));
    timers_->elapse();
    timers_->elapse();
    ASSERT_EQ(invoke("orvik_set_tray_recording", recording(false)), test::kNull);
    EXPECT_EQ(last_image(), idle_image());
    const auto shown = tray_->images().size();
    timers_->elapse();
    EXPECT_EQ(tray_->images().size(), shown);
    EXPECT_TRUE(timers_->pending_delays().empty());
}

// A hundred calls alternate on and off and end on off; each successful reply adds one. Only the
// last call may decide the image, both before and after a tick.
TEST_F(Tray, CallsTakeEffectInTheOrderTheyWereMade)
{
    build();
    // Sent back to back without waiting, as the dictation controller does
    // when a recording ends at once.
    int replies = 0;
    for (int i = 0; i < 50; ++i) {
        for (bool on : {true, false})
            bridge().invoke(QStringLiteral("orvik_set_tray_recording"), recording(on),
                            [&replies](bridge::Result result) { replies += result ? 1 : 0; });
    }
    ASSERT_TRUE(test::spin_until([&] { return replies == 100; }));
    EXPECT_EQ(last_image(), idle_image());
    timers_->elapse();
    EXPECT_EQ(last_image(), idle_image());
    EXPECT_TRUE(timers_->pending_delays().empty()) << "no blink outlives the last call";
}

// Two calls to turn recording on must not leave two 600 ms blinks alternating; after the tick
// exactly one delay remains, and the image is idle.
TEST_F(Tray, ANewerCallTakesOverTheBlinkSoOnlyOneRhythmRuns)
{
    build();
    ASSERT_TRUE(invoke("orvik_set_tray_recording", recording(true)));
    ASSERT_TRUE(invoke("orvik_set_tray_recording", recording(true)));
    timers_->elapse();  // the first blink sees a newer generation and ends
    EXPECT_EQ(timers_->pending_delays(), (std::vector<std::chrono::milliseconds>{600ms}));
    EXPECT_EQ(last_image(), idle_image());
}

// A failing image makes both the on and the off call fail with the tray's message behind a prefix,
// and the failed on call arms no delay.
TEST_F(Tray, AnImageFailureIsReportedAndStartsNoBlink)
{
    build();
    tray_->fail_images_with(QStringLiteral("bad pixmap"));
    auto result = invoke("orvik_set_tray_recording", recording(true));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("could not update tray icon: bad pixmap"));
    EXPECT_TRUE(timers_->pending_delays().empty());
    result = invoke("orvik_set_tray_recording", recording(false));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("could not update tray icon: bad pixmap"));
}

// The blink started fine, but its next tick fails to set the image, so it arms no further delay.
TEST_F(Tray, AnImageFailureDuringTheBlinkEndsIt)
{
    build();
    ASSERT_TRUE(invoke("orvik_set_tray_recording", recording(true)));
    tray_->fail_images_with(QStringLiteral("bad pixmap"));
    timers_->elapse();
    EXPECT_TRUE(timers_->pending_delays().empty());
}

}  // namespace
