#pragma once
// The command line of orvik-backend:
//   orvik-backend [serve] [--data DIR] [--host ADDR] [--port PORT]
//                 [--environment NAME] [--confirm-by-email]
//   orvik-backend push --text TEXT [--device NAME] [--lang CODE] [--email ADDR]
//   orvik-backend telegram-link CODE [--username NAME]
//   orvik-backend confirm [DEVICE_ID] [--email ADDR]
// The tools also take --data DIR (to find the running server) and
// --url URL (to name it directly).

#include "backend/backend_options.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvik::backend {

struct ServeCommand {
    BackendOptions options;
};

// A request to the running server's admin endpoint.
struct AdminCommand {
    std::string endpoint;  // "/admin/push", "/admin/telegram-link" or "/admin/confirm"
    std::string body;      // JSON
    std::filesystem::path data_dir;
    std::optional<std::string> url;
};

struct HelpCommand {
    std::string text;
};

using Command = std::variant<ServeCommand, AdminCommand, HelpCommand>;

// The per-user default: $XDG_DATA_HOME/orvik-backend, else
// ~/.local/share/orvik-backend.
std::filesystem::path default_data_dir();

std::expected<Command, std::string> parse_command_line(const std::vector<std::string> &args);

}  // namespace orvik::backend
