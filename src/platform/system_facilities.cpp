/*
 * Builds the platform back ends for clipboard, global shortcuts, input synthesis, tray and
 * autostart, choosing each at run time. Hotkey and paste choices follow the session's
 * DesktopRoutes first and the Qt platform name second, while the clipboard gets the X11 selection
 * reader only under xcb. The portal keyboard is one process-wide instance, handed to every input
 * synthesis made through make_system_input_synthesis.
 */
#include "src/platform/system_facilities.h"

#include "src/platform/desktop_session.h"
#include "src/platform/input_synthesizer.h"
#include "src/platform/portal/portal_global_shortcuts.h"
#include "src/platform/portal/portal_keyboard.h"
#include "src/platform/qt_tray.h"
#include "src/platform/system_clipboard.h"
#include "src/platform/unavailable_global_shortcuts.h"
#include "src/platform/unavailable_input_synthesis.h"
#include "src/platform/x11/install_layout.h"
#include "src/platform/x11/x11_global_shortcuts.h"
#include "src/platform/x11/x11_input_synthesis.h"
#include "src/platform/x11/x11_selection_reader.h"
#include "src/platform/x11/xdg_autostart.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include <chrono>

namespace orvik::platform {
namespace {

using namespace std::chrono_literals;

// How long the user has to answer the desktop's permission dialog.
constexpr auto kApprovalLimit = 2min;

// Without a QGuiApplication (for example in a core-only process) this is empty, and the checks
// below treat an empty name as having no display.
QString platform_name()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::platformName() : QString();
}

}  // namespace

std::unique_ptr<Clipboard> make_system_clipboard()
{
    // Only under xcb does the clipboard get a reader that worker threads can call; elsewhere the
    // default empty reader is passed.
    if (platform_name() == QLatin1StringView("xcb"))
        return std::make_unique<SystemClipboard>([](bool text_only) { return read_x11_clipboard(text_only); });
    return std::make_unique<SystemClipboard>();
}

std::unique_ptr<GlobalShortcuts> make_system_global_shortcuts()
{
    return make_global_shortcuts(desktop_routes());
}

std::unique_ptr<GlobalShortcuts> make_global_shortcuts(const DesktopRoutes &routes)
{
    // Routes are checked before the platform: the portal route uses the session bus whatever Qt
    // reports, and None carries the route's own reason.
    if (routes.hotkeys == HotkeyRoute::PortalGlobalShortcuts)
        return std::make_unique<PortalGlobalShortcuts>(QDBusConnection::sessionBus(), kApprovalLimit);
    if (routes.hotkeys == HotkeyRoute::None)
        return std::make_unique<UnavailableGlobalShortcuts>(routes.why_no_hotkey);
    // For any other route the key grab needs Qt's X11 platform; X11GlobalShortcuts::create can
    // still fail, and its error becomes the reason shown for the hotkey.
    const QString platform = platform_name();
    if (platform == QLatin1StringView("xcb")) {
        if (auto x11 = X11GlobalShortcuts::create())
            return std::move(*x11);
        else
            return std::make_unique<UnavailableGlobalShortcuts>(x11.error());
    }
    // Headless platforms and a missing GUI application share one reason; any other platform, such
    // as a Wayland one, is named in the message.
    if (platform.isEmpty() || platform == QLatin1StringView("offscreen") || platform == QLatin1StringView("minimal"))
        return std::make_unique<UnavailableGlobalShortcuts>(QStringLiteral("no display is connected"));
    return std::make_unique<UnavailableGlobalShortcuts>(
        QStringLiteral("global hotkeys need an X11 session; this one runs on %1").arg(platform));
}

// Built once, on the first call, under C++'s thread-safe static initialization; each caller gets a
// copy of the same shared_ptr, so all callers share one PortalKeyboard.
std::shared_ptr<PortalKeyboard> system_portal_keyboard()
{
    // Never destroyed: the bus drops the session with the process.
    static const auto *keyboard = new std::shared_ptr<PortalKeyboard>(
        std::make_shared<PortalKeyboard>(QDBusConnection::sessionBus(), kApprovalLimit));
    return *keyboard;
}

std::unique_ptr<InputSynthesis> make_system_input_synthesis()
{
    return make_input_synthesis(desktop_routes(), system_portal_keyboard());
}

std::unique_ptr<InputSynthesis> make_input_synthesis(const DesktopRoutes &routes,
                                                     std::shared_ptr<PortalKeyboard> keyboard)
{
    // PasteRoute::XTest leaves the switch and falls through to the X11 synthesis below, as does
    // any value the switch does not list.
    switch (routes.paste) {
    case PasteRoute::XTest: break;
    case PasteRoute::PortalRemoteDesktop: return make_portal_input_synthesis(std::move(keyboard));
    case PasteRoute::ClipboardOnly: return std::make_unique<UnavailableInputSynthesis>(routes.why_clipboard_only);
    }
    return make_x11_input_synthesis();
}

std::unique_ptr<Tray> make_system_tray()
{
    return std::make_unique<QtTray>();
}

std::unique_ptr<Autostart> make_system_autostart()
{
    // When the running layout could not be read, XdgAutostart is given an empty executable path.
    const auto &layout = install_layout();
    return std::make_unique<XdgAutostart>(layout ? layout->app_executable() : QString());
}

}  // namespace orvik::platform
