// The shell's desktop facilities against a real X server with a window
// manager and a tray host (run under tests/support/with-desktop).

#include "src/platform/qt_tray.h"
#include "src/shell/shell_commands.h"
#include "src/shell/tray_images.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// Last: Xlib defines macros (None, Bool, Status) that clash with C++ headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

const QJsonValue kPressed = QStringLiteral("pressed");
const QJsonValue kReleased = QStringLiteral("released");

// Returns xdotool's exit code, so 0 means success. QProcess::execute gives -2 when the program
// cannot start and -1 when it crashes.
int xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// xdotool prints the active window's id in decimal, and tests compare it as text. The wait lasts
// at most 5 s; if nothing is printed the result is an empty string.
QString active_window()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    process.waitForFinished(5000);
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// Where the X server has a window on the root window (Qt's own idea of a
// window's place may lag behind the window manager), or nothing while the
// window is still a top-level of its own and `embedded` is asked for.
QRect on_screen(WId id, bool embedded = false)
{
    Display *display = XOpenDisplay(nullptr);
    const Window window = id;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // XQueryTree supplies the parent. A window that is still a direct child of the root has not
    // yet been reparented into the tray host, which is what embedded excludes.
    bool known = XQueryTree(display, window, &root, &parent, &children, &count);
    if (children)
        XFree(children);
    int x = 0;
    int y = 0;
    Window child = 0;
    XWindowAttributes attributes{};
    known = known && (!embedded || parent != root) && XGetWindowAttributes(display, window, &attributes) &&
            XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    XCloseDisplay(display);
    return known ? QRect(x, y, attributes.width, attributes.height) : QRect();
}

// Our tray icon's place once the tray host has embedded it (Qt only knows
// its size).
QRect tray_icon_on_screen()
{
    // The tray icon's widget is found by Qt's class name QSystemTrayIconSys among the top-level
    // widgets. If there is none, the result is an empty rect.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return on_screen(widget->winId(), true);
    }
    return {};
}

// Lets the X server, the window manager and our own connection settle:
// a window manager reacts to a map within a few round trips.
void settle()
{
    // The predicate never becomes true, so this runs the event loop for a fixed 300 ms.
    test::spin_until([] { return false; }, 300ms);
}

class Desktop : public ::testing::Test {
protected:
    // Unlike ShellFixture, the layer is built with its default facilities, so hotkeys, tray and
    // timers are real and need the xcb platform.
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under with-desktop";
        layer_ = std::make_unique<native::NativeLayer>();
    }

    bridge::Result invoke(const char *name, const QJsonObject &args = {})
    {
        return test::invoke_and_wait(layer_->bridge(), QString::fromLatin1(name), args);
    }

    std::vector<QJsonValue> &record(const char *event)
    {
        auto &log = recorded_[event];
        layer_->bridge().listen(QString::fromLatin1(event),
                                [&log](const QJsonValue &payload) { log.push_back(payload); });
        return log;
    }

    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failed registration.
    void register_hotkey(const char *command, const char *accelerator)
    {
        ASSERT_EQ(invoke(command, {{QStringLiteral("accelerator"), QString::fromLatin1(accelerator)}}),
                  QJsonValue(QJsonValue::Null));
    }

    std::unique_ptr<native::NativeLayer> layer_;
    std::map<std::string, std::vector<QJsonValue>> recorded_;
};

// Lock keys are toggled on before the chord and off after it, so each case starts with no lock
// active and the hotkey must match whatever extra modifier bit a lock adds.
TEST_F(Desktop, AHotkeyPressedWithXdotoolIsPressedThenReleasedWhateverTheLockKeys)
{
    auto &events = record("orvik:hotkey");
    register_hotkey("register_global_hotkey", "Ctrl+Alt+K");

    const std::vector<QStringList> locks = {{}, {QStringLiteral("Caps_Lock")}, {QStringLiteral("Num_Lock")}};
    for (const QStringList &lock : locks) {
        SCOPED_TRACE(lock.join(QLatin1Char(' ')).toStdString());
        events.clear();
        if (!lock.isEmpty())
            ASSERT_EQ(xdotool(QStringList{QStringLiteral("key")} + lock), 0);
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}), 0);
        // The wait stops at two events and settle then lets any extra one arrive, so the
        // comparison sees the full list.
        ASSERT_TRUE(test::spin_until([&] { return events.size() >= 2; }));
        settle();
        EXPECT_EQ(events, (std::vector<QJsonValue>{kPressed, kReleased}));
        if (!lock.isEmpty())
            ASSERT_EQ(xdotool(QStringList{QStringLiteral("key")} + lock), 0);
    }
}

TEST_F(Desktop, AHeldHotkeyGivesOnePressAndOneReleaseEvenWhenTheModifiersGoUpFirst)
{
    auto &events = record("orvik:hotkey");
    register_hotkey("register_global_hotkey", "Super+Shift+J");
    ASSERT_EQ(
        xdotool({QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("shift"), QStringLiteral("j")}), 0);
    // Holding the keys for 1.5 s makes auto-repeat send repeated presses, which must not turn into
    // extra events.
    test::spin_until([] { return false; }, 1500ms);  // well past the auto-repeat delay
    ASSERT_EQ(xdotool({QStringLiteral("keyup"), QStringLiteral("shift"), QStringLiteral("super")}), 0);
    ASSERT_EQ(xdotool({QStringLiteral("keyup"), QStringLiteral("j")}), 0);
    ASSERT_TRUE(test::spin_until([&] { return events.size() >= 2; }));
    settle();
    EXPECT_EQ(events, (std::vector<QJsonValue>{kPressed, kReleased}));
}

TEST_F(Desktop, TheSelectionHotkeyReportsUnderItsOwnEventAndUnregisteringReleasesTheKeys)
{
    auto &dictation = record("orvik:hotkey");
    auto &selection = record("orvik:selection-hotkey");
    register_hotkey("register_global_hotkey", "Alt+F7");
    register_hotkey("register_selection_transform_hotkey", "Alt+F8");

    // The first half checks that Alt+F8 reaches only the selection event. The second half
    // unregisters it and presses both keys; waiting on the dictation events shows the presses have
    // been handled, and the selection list must still hold just the two entries from the first
    // half.
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("alt+F8")}), 0);
    ASSERT_TRUE(test::spin_until([&] { return selection.size() >= 2; }));
    settle();
    EXPECT_EQ(selection, (std::vector<QJsonValue>{kPressed, kReleased}));
    EXPECT_TRUE(dictation.empty());

    ASSERT_EQ(invoke("unregister_selection_transform_hotkey"), QJsonValue(QJsonValue::Null));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("alt+F8")}), 0);
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("alt+F7")}), 0);
    ASSERT_TRUE(test::spin_until([&] { return dictation.size() >= 2; }));
    settle();
    EXPECT_EQ(selection.size(), 2u) << "the released combination no longer reaches us";
}

TEST_F(Desktop, ACombinationAnotherApplicationHoldsIsReportedAndLeavesTheSlotEmpty)
{
    Display *other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window root = DefaultRootWindow(other);
    const KeyCode l = XKeysymToKeycode(other, XK_l);
    // A separate client grabs Ctrl+Alt on L and XSync makes sure the server holds the grab before
    // the shell registers.
    XGrabKey(other, l, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    auto result = invoke("register_global_hotkey", {{QStringLiteral("accelerator"), QStringLiteral("Ctrl+Alt+L")}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("Could not register hotkey \"Ctrl+Alt+L\": the key combination is "
                                             "already taken by another application"));
    const auto slot =
        layer_->shell().state().activeHotkey.with([](native::ActiveHotkeyData &d) { return d.dictation; });
    EXPECT_FALSE(slot.accelerator);

    // Once the other application lets go, the same combination registers.
    XCloseDisplay(other);
    register_hotkey("register_global_hotkey", "Ctrl+Alt+L");
}

TEST_F(Desktop, TheIndicatorShowsWhileAnotherApplicationKeepsTheFocus)
{
    QProcess peer;
    peer.start(QStringLiteral(ORVIK_FOCUS_PEER));
    ASSERT_TRUE(peer.waitForStarted());
    ASSERT_TRUE(test::spin_until([&] { return peer.canReadLine(); }));
    const QString peer_window = QString::fromLatin1(peer.readLine()).trimmed();
    ASSERT_TRUE(test::spin_until([&] { return active_window() == peer_window; }));

    ASSERT_EQ(invoke("orvik_set_recording_indicator_phase", {{QStringLiteral("phase"), QStringLiteral("recording")}}),
              QJsonValue(QJsonValue::Null));
    QWidget *indicator = layer_->shell().windows().find(QStringLiteral("recording-indicator"));
    ASSERT_NE(indicator, nullptr);
    ASSERT_TRUE(test::spin_until([&] { return indicator->windowHandle() && indicator->windowHandle()->isExposed(); }));
    settle();
    EXPECT_EQ(active_window(), peer_window);
    // The X server reports the badge at x = 1280 - 2 - 96 = 1182, y = 0, at its fixed 96x64 size,
    // while the peer window has kept the focus.
    EXPECT_EQ(on_screen(indicator->winId()), QRect(1280 - 2 - 96, 0, 96, 64)) << "top-right of the display";

    peer.kill();
    peer.waitForFinished();
}

TEST_F(Desktop, TheTrayMenuWorksWhereATrayHostRuns)
{
    // Waits for a tray host to appear, then starts the shell the same way the app does, so that
    // the real QtTray creates its icon.
    ASSERT_TRUE(test::spin_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(native::tray_image(native::TrayImage::Idle))));
    native::install_shell_startup_steps(layer_->shell());
    ASSERT_TRUE(layer_->shell().start());
    auto *tray = dynamic_cast<platform::QtTray *>(&layer_->shell().tray());
    ASSERT_NE(tray, nullptr);
    QSystemTrayIcon *icon = tray->icon();
    ASSERT_TRUE(test::spin_until([&] { return icon->isVisible() && icon->geometry().isValid(); }));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Orvik — Voice Typing"));

    // Where the tray host placed the icon, once it has laid it out whole.
    QPoint centre;
    // Polls the X server until the embedded icon lies entirely within the 1280x800 display. centre
    // keeps the value from the last poll, and the clicks below aim at it.
    ASSERT_TRUE(test::spin_until([&] {
        const QRect placed = tray_icon_on_screen();
        centre = placed.center();
        return placed.isValid() && QRect(0, 0, 1280, 800).contains(placed);
    }));

    QWidget *main = layer_->shell().windows().find(QStringLiteral("main"));
    main->hide();
    // The same mousemove arguments serve both the left click and the right click.
    const QStringList move_to = {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())};
    ASSERT_EQ(xdotool(move_to + QStringList{QStringLiteral("click"), QStringLiteral("1")}), 0);
    ASSERT_TRUE(test::spin_until([&] { return main->isVisible(); })) << "a left click shows the main window";

    // Recording starts only after the left click, so the list will hold only the action chosen
    // from the menu.
    auto &actions = record("orvik:tray-action");
    main->hide();
    ASSERT_EQ(xdotool(move_to + QStringList{QStringLiteral("click"), QStringLiteral("3")}), 0);
    QMenu *menu = nullptr;
    ASSERT_TRUE(test::spin_until([&] {
        // The menu opened by the right click is the application's active popup. The wait ends once
        // it has been exposed and can be clicked.
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
    })) << "a right click opens the menu";
    QStringList items;
    QAction *view_history = nullptr;
    for (QAction *action : menu->actions()) {
        // Each item is written as objectName=text, with "-" for a separator, so a single
        // comparison checks names, labels and their order.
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
    // actionGeometry is relative to the menu, so the item's centre is mapped to global coordinates
    // before xdotool moves the pointer there.
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(view_history).center());
    ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QString::number(item.x()), QString::number(item.y()),
                       QStringLiteral("click"), QStringLiteral("1")}),
              0);
    ASSERT_TRUE(test::spin_until([&] { return !actions.empty(); }));
    EXPECT_EQ(actions, (std::vector<QJsonValue>{QStringLiteral("view-history")}));
    // Choosing View History both emits its action and brings back the main window that was hidden
    // before the right click.
    EXPECT_TRUE(main->isVisible());
}

}  // namespace
