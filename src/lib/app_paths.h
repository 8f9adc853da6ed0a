#pragma once

#include <QString>

#include <expected>

namespace orvik::native {

// The per-user application data directory ($XDG_DATA_HOME/com.orvik.desktop),
// created with its parents on every call so that callers can write at once.
std::expected<QString, QString> app_data_dir();

// A path inside the application data directory (the directory is created).
std::expected<QString, QString> app_data_path(const QString &name);

}  // namespace orvik::native
