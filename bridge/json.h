#pragma once
// Small helpers for the JSON that crosses the bridge.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <optional>

namespace orvik::bridge {

// Parses a JSON text into a value (objects, arrays and scalars alike).
std::expected<QJsonValue, QString> parseJson(const QByteArray &text);

// Compact JSON text of any value, scalars included.
QByteArray toJsonText(const QJsonValue &value);

// Reads an optional string argument: null and absent both give nothing.
std::optional<QString> optionalString(const QJsonObject &args, const QString &key);

}  // namespace orvik::bridge
