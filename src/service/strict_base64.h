#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

namespace orvik::native {

// Standard alphabet, canonical "=" padding, nothing else allowed (no white
// space, no non-zero trailing bits). The error names the first fault.
std::expected<QByteArray, QString> decode_base64_strict(const QByteArray &text);

}  // namespace orvik::native
