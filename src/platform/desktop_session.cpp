/*
 * Works out which routes reach the desktop in this session. probe_session gathers facts from the
 * environment and the Qt platform, and asks the portal on the session bus only in a Wayland
 * session. choose_desktop_routes turns those facts into a hotkey route and a paste route, with a
 * reason wherever one falls back. desktop_routes runs both once and keeps the result for the life
 * of the process, so the first caller bears any portal wait.
 */
#include "src/platform/desktop_session.h"

#include "src/platform/portal/portal_request.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <chrono>

Q_LOGGING_CATEGORY(lcDesktopSession, "orvik.native.session")

namespace orvik::platform {
namespace {

using namespace std::chrono_literals;

// A portal started on demand by the bus answers within a second or two.
constexpr auto kProbeLimit = 5s;

QString env(const char *name)
{
    // qEnvironmentVariable yields an empty string for an unset variable, so callers cannot tell
    // unset from empty.
    return qEnvironmentVariable(name);
}

std::optional<unsigned> remote_keyboard_version(QDBusConnection bus)
{
    const QString interface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
    // An absent RemoteDesktop interface ends the probe before the property call; otherwise two bus
    // calls can each wait up to kProbeLimit in turn.
    const auto version = portal::interface_version(bus, interface, kProbeLimit);
    if (!version)
        return std::nullopt;
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(portal::kService), QString::fromLatin1(portal::kObjectPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({interface, QStringLiteral("AvailableDeviceTypes")});
    const QDBusMessage reply =
        bus.call(get, QDBus::Block, static_cast<int>(std::chrono::milliseconds(kProbeLimit).count()));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    // The property arrives wrapped in a variant, and a missing argument reads as 0. The lowest bit
    // marks a keyboard, so a mask of 0 or 2 counts as no remote keyboard.
    const unsigned devices = reply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
    if ((devices & 1u) == 0)
        return std::nullopt;
    return version;
}

}  // namespace

// Example: qt_platform "xcb", no session type and WAYLAND_DISPLAY set gives false because of the
// xcb check; the same facts with qt_platform "offscreen" give true.
bool is_wayland_session(const SessionFacts &facts)
{
    if (facts.qt_platform == QLatin1StringView("wayland"))
        return true;
    if (facts.session_type == QLatin1StringView("wayland"))
        return true;
    // Without a stated session type a Wayland display is the sign; an X11
    // session with a nested compositor states "x11".
    return facts.session_type != QLatin1StringView("x11") && facts.wayland_display &&
           facts.qt_platform != QLatin1StringView("xcb");
}

DesktopRoutes choose_desktop_routes(const SessionFacts &facts)
{
    DesktopRoutes routes;
    // Outside Wayland the defaults stand: X11 key grab and XTest, with both reasons left empty.
    if (!is_wayland_session(facts))
        return routes;
    if (facts.global_shortcuts) {
        routes.hotkeys = HotkeyRoute::PortalGlobalShortcuts;
    } else if (facts.qt_platform == QLatin1StringView("xcb")) {
        // XWayland still delivers the grab while one of its windows has focus.
        routes.hotkeys = HotkeyRoute::X11KeyGrab;
    } else {
        routes.hotkeys = HotkeyRoute::None;
        routes.why_no_hotkey = QStringLiteral("This Wayland session offers no GlobalShortcuts portal, so Orvik "
                                              "cannot register a global hotkey; bind a key to \"orvik-cli toggle\" "
                                              "in your desktop's keyboard settings instead.");
    }
    // Synthetic X11 input reaches XWayland windows only and would report
    // success for text that never arrived elsewhere.
    if (facts.remote_keyboard) {
        routes.paste = PasteRoute::PortalRemoteDesktop;
    } else {
        routes.paste = PasteRoute::ClipboardOnly;
        routes.why_clipboard_only = QStringLiteral("direct paste is not available: this Wayland session offers no "
                                                   "RemoteDesktop portal to send the paste keystroke");
    }
    return routes;
}

SessionFacts probe_session(QDBusConnection bus)
{
    SessionFacts facts;
    // Without a QGuiApplication the platform name cannot be asked, so qt_platform stays empty.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        facts.qt_platform = QGuiApplication::platformName();
    facts.session_type = env("XDG_SESSION_TYPE");
    facts.wayland_display = !env("WAYLAND_DISPLAY").isEmpty();
    // Only a Wayland session touches the bus; elsewhere both portal versions stay empty.
    if (!is_wayland_session(facts))
        return facts;
    facts.global_shortcuts =
        portal::interface_version(bus, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), kProbeLimit);
    facts.remote_keyboard = remote_keyboard_version(bus);
    qCInfo(lcDesktopSession) << "Wayland session; GlobalShortcuts portal:" << facts.global_shortcuts.has_value()
                             << "RemoteDesktop keyboard:" << facts.remote_keyboard.has_value();
    return facts;
}

const DesktopRoutes &desktop_routes()
{
    // A function-local static is initialised once, even with concurrent first callers. Later calls
    // return the same routes without probing again, so a portal that starts afterwards is not
    // noticed.
    static const DesktopRoutes routes = choose_desktop_routes(probe_session(QDBusConnection::sessionBus()));
    return routes;
}

}  // namespace orvik::platform
