/*
 * Starts a Shell owned by a NativeLayer over a fake clipboard and fake tray, with its start-up
 * steps replaced by lambdas that record what they were asked to do. The tests check what start()
 * yields: a built tray despite a refused indicator, one readiness event with a null payload, the
 * launch update task run, and the main window's title, sizes and visibility. Closing that window
 * hides it rather than destroying it, and a failing tray step ends start-up with that step's own
 * error text.
 */
#include "src/lib/app_identity.h"
#include "src/platform/fake/fake_clipboard.h"
#include "src/platform/fake/fake_tray.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>

using namespace orvik;

namespace {

// A shell whose start-up steps record what they were asked to do; the
// indicator step refuses, which start-up must shrug off.
class ShellStart : public ::testing::Test {
protected:
    // The steps are overridden before any test calls start(), so start() runs these; a test may
    // still replace one before starting, as the tray failure test does.
    ShellStart()
    {
        shell().startup_steps().build_tray = [this]() -> std::expected<void, QString> {
            tray_built = true;
            return {};
        };
        // Start-up still returns success with this error, unlike a tray step error, which the last
        // test shows aborting it.
        shell().startup_steps().create_indicator = []() -> std::expected<void, QString> {
            return std::unexpected(QStringLiteral("indicator refused"));
        };
        shell().startup_steps().start_launch_update_task = [this] { update_task_ran = true; };
        // Listening here, before start(), so a readiness event sent during start-up is counted.
        layer->bridge().listen(QStringLiteral("orvik:macos-services-ready"), [this](const QJsonValue &payload) {
            ++ready_events;
            ready_payload = payload;
        });
    }

    native::Shell &shell() { return layer->shell(); }
    QWidget *main_window() { return shell().windows().find(QStringLiteral("main")); }

    // A tray host runs, as on a desktop with a panel: closing hides.
    std::unique_ptr<native::NativeLayer> layer = std::make_unique<native::NativeLayer>(native::ShellFacilities{
        .clipboard = std::make_unique<platform::FakeClipboard>(), .tray = std::make_unique<platform::FakeTray>()});
    bool tray_built = false;
    // Atomic because the task writes it off the test thread while spin_until polls it.
    std::atomic<bool> update_task_ran = false;  // set on the pool
    int ready_events = 0;
    QJsonValue ready_payload;
};

TEST_F(ShellStart, BuildsTheTrayAndIgnoresARefusedIndicator)
{
    ASSERT_TRUE(shell().start());
    EXPECT_TRUE(tray_built);
}

TEST_F(ShellStart, AnnouncesReadinessOnceAndStartsTheUpdateTask)
{
    ASSERT_TRUE(shell().start());
    // Both conditions share one spin_until because the event and the pool task may finish in
    // either order; ready_events == 1 also fails if a second announcement has come by then.
    ASSERT_TRUE(test::spin_until([&] { return ready_events == 1 && update_task_ran; }));
    EXPECT_TRUE(ready_payload.isNull());
}

TEST_F(ShellStart, CreatesTheMainWindowWithItsTitleAndSizes)
{
    ASSERT_TRUE(shell().start());
    QWidget *main = main_window();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Orvik — Voice Typing"));
    EXPECT_EQ(main->size(), QSize(380, 560));
    EXPECT_EQ(main->minimumSize(), QSize(340, 480));
    EXPECT_TRUE(main->isVisible());
}

TEST_F(ShellStart, ClosingTheMainWindowOnlyHidesIt)
{
    ASSERT_TRUE(shell().start());
    QWidget *main = main_window();
    ASSERT_NE(main, nullptr);
    // close() returns false when the close event is ignored; find then returns the same pointer,
    // and show() makes it visible again.
    EXPECT_FALSE(main->close()) << "closing is refused";
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(main_window(), main) << "the same window stays alive";
    main->show();
    EXPECT_TRUE(main->isVisible());
}

TEST_F(ShellStart, ATrayFailureAbortsStartUp)
{
    // Replaced before start(), so this failing step is the one run; its message must come back
    // unchanged as the error.
    shell().startup_steps().build_tray = []() -> std::expected<void, QString> {
        return std::unexpected(QStringLiteral("could not build tray: no host"));
    };
    auto started = shell().start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), QStringLiteral("could not build tray: no host"));
}

}  // namespace
