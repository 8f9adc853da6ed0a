// The tray icon and its menu where a real tray host runs, clicked with
// xdotool.

#include "src/platform/qt_tray.h"
#include "src/shell/shell_commands.h"
#include "src/shell/tray_images.h"
#include "tests/src/shell/x11_desktop.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindow>

using namespace orvik;
using test::xdotool;

namespace {

class X11Tray : public test::X11Desktop {
protected:
    // Starts the shell with its tray and waits until the tray host has laid
    // the icon out whole; `centre_` is then where to click it.
    void start_with_tray()
    {
        ASSERT_TRUE(test::spin_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(native::tray_image(native::TrayImage::Idle))));
        native::install_shell_startup_steps(layer_->shell());
        ASSERT_TRUE(layer_->shell().start());
        auto *tray = dynamic_cast<platform::QtTray *>(&layer_->shell().tray());
        ASSERT_NE(tray, nullptr);
        icon_ = tray->icon();
        ASSERT_TRUE(test::spin_until([&] { return icon_->isVisible() && icon_->geometry().isValid(); }));
        ASSERT_TRUE(test::spin_until([&] {
            const QRect placed = test::tray_icon_on_screen();
            centre_ = placed.center();
            return placed.isValid() && QRect(0, 0, 1280, 800).contains(placed);
        }));
        main_ = layer_->shell().windows().find(QStringLiteral("main"));
        ASSERT_NE(main_, nullptr);
    }
    // Clicks the icon until `answered` holds. A tray host sized to its
    // icons moves them while it settles after the icon docks, so a click can
    // land where the icon was a moment ago: each try aims at where it is now.
    bool click_icon_until(const char *button, const std::function<bool()> &answered)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            centre_ = test::tray_icon_on_screen().center();
            if (xdotool({QStringLiteral("mousemove"), QString::number(centre_.x()), QString::number(centre_.y()),
                         QStringLiteral("click"), QString::fromLatin1(button)}) != 0)
                return false;
            if (test::spin_until(answered, std::chrono::seconds(3)))
                return true;
        }
        return false;
    }

    QSystemTrayIcon *icon_ = nullptr;
    QPoint centre_;
    QWidget *main_ = nullptr;
};

TEST_F(X11Tray, TheIconAppearsWithItsTooltip)
{
    start_with_tray();
    EXPECT_EQ(icon_->toolTip(), QStringLiteral("Orvik — Voice Typing"));
}

TEST_F(X11Tray, ALeftClickShowsTheMainWindow)
{
    start_with_tray();
    main_->hide();
    EXPECT_TRUE(click_icon_until("1", [&] { return main_->isVisible(); }));
}

TEST_F(X11Tray, ARightClickOpensTheMenuWhoseItemsReachTheUserInterface)
{
    start_with_tray();
    auto &actions = record("orvik:tray-action");
    main_->hide();
    QMenu *menu = nullptr;
    ASSERT_TRUE(click_icon_until("3", [&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
    })) << "a right click opens the menu";
    QStringList items;
    QAction *view_history = nullptr;
    for (QAction *action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-")
                                        : action->objectName() + QLatin1Char('=') + action->text());
        if (action->objectName() == QLatin1StringView("view-history"))
            view_history = action;
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("show=Open Orvik"), QStringLiteral("hide=Hide window"),
                                  QStringLiteral("start-recording=Start Recording"),
                                  QStringLiteral("view-history=View History"), QStringLiteral("-"),
                                  QStringLiteral("quit=Quit Orvik")}));
    ASSERT_NE(view_history, nullptr);
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(view_history).center());
    ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QString::number(item.x()), QString::number(item.y()),
                       QStringLiteral("click"), QStringLiteral("1")}),
              0);
    ASSERT_TRUE(test::spin_until([&] { return !actions.empty(); }));
    EXPECT_EQ(actions, (std::vector<QJsonValue>{QStringLiteral("view-history")}));
    EXPECT_TRUE(main_->isVisible());
}

}  // namespace
