#include "src/lib/app_identity.h"
#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

std::unique_ptr<native::NativeLayer> make_layer()
{
    return std::make_unique<native::NativeLayer>(std::make_unique<platform::FakeClipboard>());
}

TEST(ShellStart, CreatesTheMainWindowAnnouncesReadinessAndClosingOnlyHides)
{
    auto layer = make_layer();
    auto &shell = layer->shell();
    bool tray_built = false;
    bool update_task_ran = false;
    shell.startup_steps().build_tray = [&]() -> std::expected<void, QString> {
        tray_built = true;
        return {};
    };
    shell.startup_steps().create_indicator = []() -> std::expected<void, QString> {
        return std::unexpected(QStringLiteral("indicator refused"));  // ignored
    };
    shell.startup_steps().start_launch_update_task = [&] { update_task_ran = true; };
    int ready_events = 0;
    QJsonValue ready_payload;
    layer->bridge().listen(QStringLiteral("orvik:macos-services-ready"), [&](const QJsonValue &payload) {
        ++ready_events;
        ready_payload = payload;
    });

    ASSERT_TRUE(shell.start());
    EXPECT_TRUE(tray_built);
    ASSERT_TRUE(test::spin_until([&] { return ready_events == 1 && update_task_ran; }));
    EXPECT_TRUE(ready_payload.isNull());

    QWidget *main = shell.windows().find(QStringLiteral("main"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Orvik — Voice Typing"));
    EXPECT_EQ(main->size(), QSize(380, 560));
    EXPECT_EQ(main->minimumSize(), QSize(340, 480));
    EXPECT_TRUE(main->isVisible());

    EXPECT_FALSE(main->close()) << "closing is refused";
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(shell.windows().find(QStringLiteral("main")), main) << "the same window stays alive";
    main->show();
    EXPECT_TRUE(main->isVisible());
}

TEST(ShellStart, ATrayFailureAbortsStartUp)
{
    auto layer = make_layer();
    layer->shell().startup_steps().build_tray = []() -> std::expected<void, QString> {
        return std::unexpected(QStringLiteral("could not build tray: no host"));
    };
    auto started = layer->shell().start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), QStringLiteral("could not build tray: no host"));
}

}  // namespace
