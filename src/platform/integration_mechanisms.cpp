/*
 * Turns the session's chosen desktop routes into the sentences the integration report shows. The
 * first overload starts from the X11 wording (key grab, XTest paste, CLIPBOARD selection) and
 * overwrites only the fields a route changes. The second gathers this process's routes and, on the
 * portal paste route only, the keyboard's recorded refusal, then hands both to the first.
 */
#include "src/platform/integration_mechanisms.h"

#include "src/platform/desktop_session.h"
#include "src/platform/portal/portal_keyboard.h"

namespace orvik::platform {

IntegrationMechanisms integration_mechanisms(const DesktopRoutes &routes, const std::optional<QString> &paste_refusal)
{
    IntegrationMechanisms mechanisms{
        .hotkey_registered = QStringLiteral("The global hotkey is registered with the X server through Orvik's "
                                            "global-shortcut facility, as a key grab on the root window."),
        .hotkey_unavailable = {},
        .direct_paste = QStringLiteral("Direct paste is active through the XTest input synthesiser: the text is "
                                       "staged on the clipboard and Ctrl+V is sent to the focused application."),
        .direct_paste_available = true,
        .clipboard_copy = QStringLiteral("Clipboard copy is enabled through the shell's clipboard facility, which "
                                         "owns the X11 CLIPBOARD selection."),
        .secure_token_storage = QStringLiteral(
            "OS keychain integration is active through the keychain facility, which uses the Linux Secret Service "
            "library (libsecret) in this build and the Windows Credential Manager or the macOS Keychain on those "
            "systems."),
    };
    // X11KeyGrab keeps the default sentence; None copies the reason from the routes into
    // hotkey_unavailable and leaves hotkey_registered as it is.
    switch (routes.hotkeys) {
    case HotkeyRoute::X11KeyGrab: break;
    case HotkeyRoute::PortalGlobalShortcuts:
        mechanisms.hotkey_registered = QStringLiteral("The global hotkey is registered with the desktop through the "
                                                      "XDG desktop portal's GlobalShortcuts interface.");
        break;
    case HotkeyRoute::None: mechanisms.hotkey_unavailable = routes.why_no_hotkey; break;
    }
    switch (routes.paste) {
    case PasteRoute::XTest: break;
    case PasteRoute::PortalRemoteDesktop:
        // A refusal the user gave in the portal's dialog turns this route into clipboard-only for
        // the report, the same outcome ClipboardOnly has.
        if (paste_refusal) {
            mechanisms.direct_paste_available = false;
            mechanisms.direct_paste = QStringLiteral(
                "Clipboard only: the remote keyboard was declined in the desktop's dialog, so dictations are put "
                "on the clipboard for you to paste with Ctrl+V.");
        } else {
            mechanisms.direct_paste = QStringLiteral(
                "Direct paste is active through the XDG desktop portal's RemoteDesktop keyboard: the text is staged "
                "on the clipboard and Ctrl+V is sent to the focused application.");
        }
        break;
    case PasteRoute::ClipboardOnly:
        mechanisms.direct_paste_available = false;
        mechanisms.direct_paste = QStringLiteral(
            "Clipboard only: this Wayland session offers no RemoteDesktop portal, so dictations are put on the "
            "clipboard for you to paste with Ctrl+V.");
        break;
    }
    // Both portal routes and ClipboardOnly replace the clipboard sentence, because the default
    // names the X11 CLIPBOARD selection.
    if (routes.paste != PasteRoute::XTest)
        mechanisms.clipboard_copy = QStringLiteral("Clipboard copy is enabled through the shell's clipboard "
                                                   "facility.");
    return mechanisms;
}

}  // namespace orvik::platform

namespace orvik::platform {

IntegrationMechanisms integration_mechanisms()
{
    const DesktopRoutes &routes = desktop_routes();
    std::optional<QString> refusal;
    // The portal keyboard is consulted only on the portal paste route; on the other routes refusal
    // stays empty, and the first overload reads it only in the PortalRemoteDesktop case anyway.
    if (routes.paste == PasteRoute::PortalRemoteDesktop)
        refusal = system_portal_keyboard()->refusal();
    return integration_mechanisms(routes, refusal);
}

}  // namespace orvik::platform
