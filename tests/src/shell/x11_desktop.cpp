/*
 * Test helpers for a real X session: xdotool runs as a child process, and window places are asked
 * of the X server on a short-lived Xlib connection of their own. tray_icon_on_screen finds Qt's
 * tray icon widget among the top-level widgets and asks on_screen for its embedded place. settle
 * only runs the Qt event loop for a fixed time.
 */
#include "tests/src/shell/x11_desktop.h"

#include <QApplication>
#include <QProcess>

// Last: Xlib defines macros (None, Bool, Status) that clash with C++ headers.
#include <X11/Xlib.h>

using namespace std::chrono_literals;

namespace orvik::test {

int xdotool(const QStringList &arguments)
{
    // Blocks without running the event loop and gives xdotool's exit code.
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

QString active_window()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    process.waitForFinished(5000);
    // Waits at most five seconds; the trailing newline is trimmed, and the result is empty if
    // nothing was printed.
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

QRect on_screen(WId id, bool embedded)
{
    // Each call opens its own connection and closes it before returning.
    Display *display = XOpenDisplay(nullptr);
    const Window window = id;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    bool known = XQueryTree(display, window, &root, &parent, &children, &count);
    if (children)
        XFree(children);
    int x = 0;
    int y = 0;
    Window child = 0;
    XWindowAttributes attributes{};
    // Asked for `embedded`, a window whose parent is still the root has not been taken in by the
    // tray host yet and gives an empty rect. Otherwise the window's origin (0, 0) is translated
    // into root coordinates, and its size comes from the attributes.
    known = known && (!embedded || parent != root) && XGetWindowAttributes(display, window, &attributes) &&
            XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    XCloseDisplay(display);
    return known ? QRect(x, y, attributes.width, attributes.height) : QRect();
}

QRect tray_icon_on_screen()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Qt's tray icon widget is found by its class name; the first match is used, and an empty
        // rect comes back if there is none.
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return on_screen(widget->winId(), true);
    }
    return {};
}

void settle()
{
    // The predicate is never true, so this always spins the full 300 ms.
    spin_until([] { return false; }, 300ms);
}

}  // namespace orvik::test
