// The banner in the main window through its states, and the About room's
// update row, in English and Hebrew: saved for people to look at, and
// checked to fit the window's width.

#include "held_bridge.h"
#include "tests/support/bridge_helpers.h"
#include "ui/core/card/dictation_card.h"
#include "ui/core/window/main_window.h"
#include "ui/features/settings_screens/settings_screen.h"
#include "ui/features/updates/update_banner.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Walks the main window's update banner through its available, error, downloading, installing and
// ready states, then the About settings room during and after a check, once in English and once in
// Hebrew. A HeldBridge stands in for the native layer: the test sends events, fails or holds
// commands and answers held calls itself, so every state is reached without a network. Each state
// is saved as a PNG in the screenshot folder and checked to fit the window's width.
const QString kInstall = QStringLiteral("orvik_install_update");
const QString kCheck = QStringLiteral("orvik_check_for_update");

void settle()
{
    // Layout requests are flushed before and after the event pass, because processing events can
    // post new ones; grabbing earlier could capture stale geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

TEST(UpdateScreenshots, TheBannerAndTheAboutRowFitTheWindowInBothDirections)
{
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    // Each locale gets a fresh bridge, storage and window, and the language is saved in settings
    // before the window is built.
    for (const char *locale : {"en", "he"}) {
        orvik::test::HeldBridge bridge;
        MemoryStorage local, session;
        DesktopSettings settings = defaultSettings();
        settings.uiLanguage = QString::fromLatin1(locale);
        saveSettings(local, settings);
        MainWindowView view(&bridge, local, session);
        view.resize(380, 560);
        view.show();
        // Waits for the splash to go, so the banner and card are laid out before anything is
        // measured.
        ASSERT_TRUE(orvik::test::spin_until([&] { return !view.splashVisible(); }));
        UpdateBanner &banner = view.updateBanner();
        EXPECT_FALSE(banner.isVisible()) << "nothing offered yet";

        const auto shoot = [&](const char *state, QWidget &what) {
            settle();
            const QString name =
                QStringLiteral("update-%1-%2").arg(QString::fromLatin1(state), QString::fromLatin1(locale));
            EXPECT_TRUE(what.grab().save(dir.filePath(name + QStringLiteral(".png")))) << name.toStdString();
            // A translation that makes the banner's minimum width exceed the 380-pixel window
            // fails here.
            EXPECT_LE(banner.minimumSizeHint().width(), view.width())
                << name.toStdString() << " is wider than the window";
        };
        const auto press = [&](const char *objectName) {
            auto *button = banner.findChild<QPushButton *>(QString::fromLatin1(objectName));
            ASSERT_TRUE(button && button->isVisible()) << objectName;
            button->click();
        };

        bridge.send(QStringLiteral("orvik:update-available"), QStringLiteral("1.2.0"));
        ASSERT_TRUE(banner.isVisible());
        shoot("banner-available", view);
        // The banner's bottom edge in window coordinates must not pass the card's top edge.
        EXPECT_LE(banner.mapTo(&view, QPoint(0, banner.height())).y(), view.card().mapTo(&view, QPoint()).y())
            << "the banner sits above the card";

        // The next install call fails with a 503 message, so the click leads to the Error phase.
        bridge.fail(kInstall,
                    QStringLiteral("download/install of 1.2.0 failed: Download request failed with status: 503"));
        press("updateInstall");
        ASSERT_TRUE(orvik::test::spin_until([&] { return banner.phase().kind == InstallPhase::Kind::Error; }));
        shoot("banner-error", view);

        // The install call is held unanswered, so the banner shows downloading before any progress
        // arrives.
        bridge.hold(kInstall);
        press("updateInstall");
        shoot("banner-downloading", view);
        bridge.send(QStringLiteral("orvik:update-install-progress"),
                    QJsonObject{{"downloaded", 5'400'000}, {"total", 12'800'000}, {"percent", 42.2}});
        // A progress event of 42.2 percent shows as 42.
        ASSERT_EQ(banner.phase().percent, 42);
        shoot("banner-installing", view);

        // Answering the held install with "installed:1.2.0" moves the banner to Ready.
        bridge.answerHeld(0, QJsonValue(QStringLiteral("installed:1.2.0")));
        ASSERT_EQ(banner.phase().kind, InstallPhase::Kind::Ready);
        shoot("banner-ready", view);

        // The About room while its check runs, and after.
        bridge.hold(kCheck);
        view.openSettings(QStringLiteral("about"));
        auto *check = view.settingsScreen().findChild<QPushButton *>(QStringLiteral("checkForUpdatesButton"));
        ASSERT_TRUE(check);
        check->click();
        EXPECT_FALSE(check->isEnabled());
        shoot("about-checking", view);
        // Answers every held check call in turn, always at index 0, each with "available:1.2.0";
        // the button unlocks once none remain.
        while (bridge.heldCount() > 0)
            bridge.answerHeld(0, QJsonValue(QStringLiteral("available:1.2.0")));
        EXPECT_TRUE(check->isEnabled());
        shoot("about-available", view);
        const auto *area = view.settingsScreen().findChild<QScrollArea *>(QStringLiteral("settingsRoomArea"));
        ASSERT_TRUE(area);
        // The About room's content must fit the scroll area's viewport as well as the banner.
        EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width())
            << locale << ": the About room is wider than the window";
    }
}

}  // namespace
