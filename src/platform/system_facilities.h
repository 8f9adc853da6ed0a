#pragma once
// This build's back ends of the OS facilities, chosen at run time by the Qt
// platform the process runs on (X11, or none when headless).

#include "src/platform/autostart.h"
#include "src/platform/clipboard.h"
#include "src/platform/global_shortcuts.h"
#include "src/platform/tray.h"

#include <memory>

namespace orvik::platform {

std::unique_ptr<Clipboard> make_system_clipboard();
std::unique_ptr<GlobalShortcuts> make_system_global_shortcuts();
std::unique_ptr<Tray> make_system_tray();
// Launch at login of the installed desktop app, without arguments.
std::unique_ptr<Autostart> make_system_autostart();

}  // namespace orvik::platform
