/*
 * Reaches Qt's X11 native interface and hands out its Xlib display and XCB connection, each null
 * when there is no GUI application or no X11 platform.
 */
#include "src/platform/x11/qt_x11.h"

#include <QGuiApplication>

namespace orvik::platform::x11 {
namespace {

QNativeInterface::QX11Application *qt_x11_application()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

}  // namespace

Display *qt_display()
{
    auto *x11 = qt_x11_application();
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t *qt_connection()
{
    auto *x11 = qt_x11_application();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace orvik::platform::x11
