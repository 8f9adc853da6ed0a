#pragma once

#include <QString>

namespace orvik::ui {

// The per-user application data directory, named after the application
// identifier: $XDG_DATA_HOME/com.orvik.desktop (~/.local/share/... when the
// variable is unset). The directory is not created here.
QString appDataDirectory();

}  // namespace orvik::ui
