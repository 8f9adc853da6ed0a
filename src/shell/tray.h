#pragma once
// The tray icon: its menu, the way back to the main window, the tooltip with
// the last transcript and the blinking image while recording.

#include "bridge/bridge.h"

#include <expected>

namespace orvik::native {

class CommandDispatcher;
class Shell;

inline constexpr char kTrayIconId[] = "orvik-main";

// Builds the icon with its menu; part of the start-up routine. Fails when
// the application has no default window icon or the tray cannot be built.
std::expected<void, QString> build_tray(Shell &shell);

// Shows, un-minimises and focuses the main window if it exists.
void show_main_window(Shell &shell);

// "Orvik · last: …" with the text cut at 80 characters.
QString tray_tooltip_for(const QString &text);

bridge::Result set_tray_tooltip(Shell &shell, const QString &text);
bridge::Result set_tray_recording(Shell &shell, bool recording);

void register_tray_commands(CommandDispatcher &dispatcher, Shell &shell);

}  // namespace orvik::native
