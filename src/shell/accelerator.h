#pragma once
// Accelerator strings ("CommandOrControl+Shift+Space") as the settings hold
// them, parsed into the hotkey the system registers.

#include "src/lib/shared_state.h"

#include <QString>

#include <expected>

namespace orvik::native {

// Names are case-insensitive and may carry blanks around them; "+" separates
// them and cannot itself be named. On Linux the Control spellings select
// Control and the Command/Super spellings select Super, so what the user
// typed is what gets grabbed; on macOS all of them select Command.
std::expected<Hotkey, QString> parse_accelerator(const QString &accelerator);

}  // namespace orvik::native
