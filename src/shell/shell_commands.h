#pragma once
// The shell's own commands: hotkeys, tray, overlay windows and the desktop
// integration report; and its start-up steps for the desktop app.

namespace orvik::native {

class CommandDispatcher;
class Shell;

void register_shell_commands(CommandDispatcher &dispatcher, Shell &shell);

// Installs building the tray and creating the hidden recording indicator
// into the shell's start-up routine.
void install_shell_startup_steps(Shell &shell);

}  // namespace orvik::native
