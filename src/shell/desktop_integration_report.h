#pragma once
// What the settings screen shows about the desktop integrations: the live
// state of the dictation hotkey and what this build provides for the tray,
// direct paste, clipboard copy and token storage.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvik::platform {
struct IntegrationMechanisms;
}

namespace orvik::native {

class CommandDispatcher;
class Shell;

inline constexpr char kDefaultAccelerator[] = "CommandOrControl+Shift+Space";

// `registered_accelerator` is the dictation slot's text as stored.
// `tray_host`: whether a tray host shows the icon (closing then hides the
// window instead of quitting).
QJsonObject desktop_integration_state(const QString &configured_hotkey,
                                      const std::optional<QString> &registered_accelerator, bool tray_host = true);
// The same for the given mechanisms rather than this session's.
QJsonObject desktop_integration_state(const QString &configured_hotkey,
                                      const std::optional<QString> &registered_accelerator, bool tray_host,
                                      const platform::IntegrationMechanisms &mechanisms);

void register_desktop_integration_command(CommandDispatcher &dispatcher, Shell &shell);

}  // namespace orvik::native
