#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <expected>

namespace orvik::native {

// Parses JSON like the usual readers, but a member name given twice in one
// object makes the text invalid instead of silently keeping one of them, and
// so do values nested more than 512 levels deep.
std::expected<QJsonValue, QString> parse_json_strict(QByteArrayView text);

}  // namespace orvik::native
