#include "src/platform/system_facilities.h"

#include "src/platform/qt_tray.h"
#include "src/platform/system_clipboard.h"
#include "src/platform/unavailable_global_shortcuts.h"
#include "src/platform/x11/install_layout.h"
#include "src/platform/x11/x11_global_shortcuts.h"
#include "src/platform/x11/x11_selection_reader.h"
#include "src/platform/x11/xdg_autostart.h"

#include <QGuiApplication>

namespace orvik::platform {
namespace {

QString platform_name()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::platformName() : QString();
}

}  // namespace

std::unique_ptr<Clipboard> make_system_clipboard()
{
    if (platform_name() == QLatin1StringView("xcb"))
        return std::make_unique<SystemClipboard>([](bool text_only) { return read_x11_clipboard(text_only); });
    return std::make_unique<SystemClipboard>();
}

std::unique_ptr<GlobalShortcuts> make_system_global_shortcuts()
{
    const QString platform = platform_name();
    if (platform == QLatin1StringView("xcb")) {
        if (auto x11 = X11GlobalShortcuts::create())
            return std::move(*x11);
        else
            return std::make_unique<UnavailableGlobalShortcuts>(x11.error());
    }
    if (platform.isEmpty() || platform == QLatin1StringView("offscreen") || platform == QLatin1StringView("minimal"))
        return std::make_unique<UnavailableGlobalShortcuts>(QStringLiteral("no display is connected"));
    return std::make_unique<UnavailableGlobalShortcuts>(
        QStringLiteral("global hotkeys need an X11 session; this one runs on %1").arg(platform));
}

std::unique_ptr<Tray> make_system_tray()
{
    return std::make_unique<QtTray>();
}

std::unique_ptr<Autostart> make_system_autostart()
{
    const auto &layout = install_layout();
    return std::make_unique<XdgAutostart>(layout ? layout->app_executable() : QString());
}

}  // namespace orvik::platform
