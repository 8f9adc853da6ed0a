#pragma once
// The application data directory as the local-data commands report it: the
// two ways of failing to get it carry their own error texts.

#include <QString>

#include <expected>

namespace orvik::native {

// Resolves and creates the application data directory. Fails with
// "app data dir unavailable: …" or "could not create app data dir: …".
std::expected<QString, QString> data_dir();

// A file path inside the application data directory (created on the way).
std::expected<QString, QString> data_path(const QString &name);

}  // namespace orvik::native
