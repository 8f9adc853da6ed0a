#pragma once
// The two global hotkeys the program owns (dictation and selection
// transform): registration through the global-shortcut facility, and every
// press and release turned into an event for the user interface.

#include "bridge/bridge.h"
#include "src/lib/shared_state.h"
#include "src/platform/global_shortcuts.h"

namespace orvik::native {

class CommandDispatcher;
class Shell;

enum class HotkeyRole { Dictation, SelectionTransform };

bridge::Result register_hotkey(Shell &shell, HotkeyRole role, const QString &accelerator);
bridge::Result unregister_hotkey(Shell &shell, HotkeyRole role);

// The facility's handler: names the event by the slot the hotkey is in.
void on_hotkey_event(Shell &shell, const Hotkey &hotkey, platform::HotkeyState state);

void register_hotkey_commands(CommandDispatcher &dispatcher, Shell &shell);

}  // namespace orvik::native
