#pragma once
// Sends one command-line tool's request to the running server.

#include "backend/command_line.h"

#include <expected>
#include <string>

namespace orvik::backend {

// The server's JSON answer on success, else a message for the user.
std::expected<std::string, std::string> run_admin_command(const AdminCommand &command);

}  // namespace orvik::backend
