#pragma once
// Which back ends reach the desktop in this session, and why. On X11 the
// program grabs its hotkeys and types through XTest. In a Wayland session
// X11 clients reach XWayland windows only, so hotkeys and the paste
// keystroke go through the XDG desktop portal where it offers the
// interfaces, and otherwise dictations are delivered on the clipboard.

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace orvik::platform {

struct SessionFacts {
    QString qt_platform;   // "xcb", "wayland", "offscreen", or empty without a GUI
    QString session_type;  // XDG_SESSION_TYPE
    bool wayland_display = false;
    // Versions of the portal's interfaces, when it offers them (asked only
    // in a Wayland session); the remote desktop only when it has a keyboard.
    std::optional<unsigned> global_shortcuts;
    std::optional<unsigned> remote_keyboard;
};

enum class HotkeyRoute { X11KeyGrab, PortalGlobalShortcuts, None };
enum class PasteRoute { XTest, PortalRemoteDesktop, ClipboardOnly };

struct DesktopRoutes {
    HotkeyRoute hotkeys = HotkeyRoute::X11KeyGrab;
    PasteRoute paste = PasteRoute::XTest;
    QString why_no_hotkey;       // when hotkeys is None
    QString why_clipboard_only;  // when paste is ClipboardOnly

    bool operator==(const DesktopRoutes &) const = default;
};

bool is_wayland_session(const SessionFacts &facts);
DesktopRoutes choose_desktop_routes(const SessionFacts &facts);

// This process's environment and Qt platform; in a Wayland session also the
// portal on `bus` (a bounded wait when a portal has to start first).
SessionFacts probe_session(QDBusConnection bus);

// The routes of this process, probed on first use.
const DesktopRoutes &desktop_routes();

}  // namespace orvik::platform
