#pragma once

#include <QString>

#include <expected>

namespace orvik::native {

// Checks a media type ("type/subtype" with optional "; name=value"
// parameters, tokens and quoted strings as HTTP defines them).
std::expected<void, QString> validate_media_type(QStringView text);

}  // namespace orvik::native
