#pragma once
// This build's back ends of the OS facilities, chosen at run time by the Qt
// platform the process runs on (X11, or none when headless) and, in a
// Wayland session, by what the XDG desktop portal offers.

#include "src/platform/autostart.h"
#include "src/platform/clipboard.h"
#include "src/platform/global_shortcuts.h"
#include "src/platform/input_synthesizer.h"
#include "src/platform/tray.h"

#include <memory>

namespace orvik::platform {

std::unique_ptr<Clipboard> make_system_clipboard();
std::unique_ptr<GlobalShortcuts> make_system_global_shortcuts();

struct DesktopRoutes;
class PortalKeyboard;
// The back ends of the given routes; the portal ones on the session bus.
std::unique_ptr<GlobalShortcuts> make_global_shortcuts(const DesktopRoutes &routes);
std::unique_ptr<InputSynthesis> make_input_synthesis(const DesktopRoutes &routes,
                                                     std::shared_ptr<PortalKeyboard> keyboard);
std::unique_ptr<Tray> make_system_tray();
// Launch at login of the installed desktop app, without arguments.
std::unique_ptr<Autostart> make_system_autostart();

}  // namespace orvik::platform
