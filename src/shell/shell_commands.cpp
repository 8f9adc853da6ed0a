/*
 * Gathers every shell command registration into one call and hooks two start-up steps into the
 * shell: building the tray and creating the hidden recording indicator before its first use.
 */
#include "src/shell/shell_commands.h"

#include "src/lib/shell.h"
#include "src/shell/desktop_integration_report.h"
#include "src/shell/hotkey_commands.h"
#include "src/shell/overlay_windows.h"
#include "src/shell/tray.h"

namespace orvik::native {

void register_shell_commands(CommandDispatcher &dispatcher, Shell &shell)
{
    register_hotkey_commands(dispatcher, shell);
    register_tray_commands(dispatcher, shell);
    register_overlay_commands(dispatcher, shell);
    register_desktop_integration_command(dispatcher, shell);
}

void install_shell_startup_steps(Shell &shell)
{
    shell.startup_steps().build_tray = [&shell] { return build_tray(shell); };
    // Only success or failure is kept; later code finds the indicator again by its label.
    shell.startup_steps().create_indicator = [&shell]() -> std::expected<void, QString> {
        auto indicator = ensure_recording_indicator_window(shell);
        if (!indicator)
            return std::unexpected(indicator.error());
        return {};
    };
}

}  // namespace orvik::native
