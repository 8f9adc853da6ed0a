// Every settings room inside the main window, in English and Hebrew, at the
// window's default and smallest sizes: saved for people to look at, and
// checked to fit the window's width.

#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "ui/core/window/main_window.h"
#include "ui/features/settings_screens/settings_catalogue.h"
#include "ui/features/settings_screens/settings_screen.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

TEST(SettingsScreenshots, EveryRoomFitsTheWindowInBothDirections)
{
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    for (const char *locale : {"en", "he"}) {
        orvik::test::FakeBridge bridge;
        MemoryStorage local, session;
        DesktopSettings settings = defaultSettings();
        settings.uiLanguage = QString::fromLatin1(locale);
        saveSettings(local, settings);
        MainWindowView view(&bridge, local, session);
        view.resize(380, 560);
        view.show();
        // Start-up ends with the splash faded away.
        ASSERT_TRUE(orvik::test::spin_until([&] { return !view.splashVisible(); }));
        for (const QSize size : {QSize(380, 560), QSize(340, 480)}) {
            view.resize(size);
            view.show();
            QStringList pages{QString()};
            for (const SettingsRoom &room : settingsRooms())
                pages << room.id;
            for (const QString &room : pages) {
                view.openSettings(room);
                // Let the room settle: a scroll bar that appears narrows the
                // room in a second layout pass.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                const QString name =
                    QStringLiteral("settings-%1-%2-%3x%4")
                        .arg(room.isEmpty() ? QStringLiteral("home") : room, QString::fromLatin1(locale))
                        .arg(size.width())
                        .arg(size.height());
                const QPixmap shot = view.grab();
                ASSERT_FALSE(shot.isNull());
                EXPECT_TRUE(shot.save(dir.filePath(name + QStringLiteral(".png"))));
                if (room.isEmpty())
                    continue;
                const auto *area = view.settingsScreen().findChild<QScrollArea *>(QStringLiteral("settingsRoomArea"));
                ASSERT_TRUE(area);
                QWidget *content = area->widget();
                EXPECT_LE(content->minimumSizeHint().width(), area->viewport()->width())
                    << name.toStdString() << " is wider than the window";
                if (area->verticalScrollBar()->maximum() > 0) {
                    EXPECT_TRUE(content->grab().save(dir.filePath(name + QStringLiteral("-content.png"))));
                }
            }
            view.back();
        }
    }
}

}  // namespace
