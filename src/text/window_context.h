#pragma once
// The ActiveWindowContext record: which application and window are in front,
// as raw facts for the user interface's own application lookup. Reading it
// never fails; whatever cannot be found is null.

#include "src/platform/active_window.h"

#include <QJsonObject>

#include <optional>

namespace orvik::native {

QJsonObject window_context_record(const std::optional<platform::ActiveWindowInfo> &window);
QJsonObject get_active_window_context(platform::ActiveWindowSource &source);

}  // namespace orvik::native
