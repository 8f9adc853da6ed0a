#pragma once
// The dictation service's base URL as the native upload accepts it.

#include <QString>

#include <expected>

namespace orvik::native {

// Trims white space and removes every trailing "/".
QString clean_backend_url(const QString &raw);

// An absolute URL with https to any host, or http to localhost / 127.0.0.1.
std::expected<void, QString> validate_backend_url(const QString &cleaned);

}  // namespace orvik::native
