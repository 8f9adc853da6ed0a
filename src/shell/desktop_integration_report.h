#pragma once
// What the settings screen shows about the desktop integrations: the live
// state of the dictation hotkey and what this build provides for the tray,
// direct paste, clipboard copy and token storage.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvik::native {

class CommandDispatcher;
class Shell;

inline constexpr char kDefaultAccelerator[] = "CommandOrControl+Shift+Space";

// `registered_accelerator` is the dictation slot's text as stored.
QJsonObject desktop_integration_state(const QString &configured_hotkey,
                                      const std::optional<QString> &registered_accelerator);

void register_desktop_integration_command(CommandDispatcher &dispatcher, Shell &shell);

}  // namespace orvik::native
