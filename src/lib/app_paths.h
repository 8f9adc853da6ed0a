#pragma once

#include <QString>

#include <expected>

namespace orvik::native {

// Why the application data directory could not be had: no per-user data
// location is known at all, or it exists in name but cannot be created.
struct AppDataDirError {
    enum class Kind { Unavailable, NotCreated };
    Kind kind;
    QString detail;
};

// The per-user application data directory ($XDG_DATA_HOME/com.orvik.desktop),
// created with its parents on every call so that callers can write at once.
std::expected<QString, AppDataDirError> resolve_app_data_dir();

// As above, with the failure as one description.
std::expected<QString, QString> app_data_dir();

// A path inside the application data directory (the directory is created).
std::expected<QString, QString> app_data_path(const QString &name);

}  // namespace orvik::native
