#pragma once
// The arguments of `orvik-cli invoke`: a JSON object given inline, read from
// a file ('@FILE') or from standard input ('-'). Shared by the lean front and
// the desktop part, which must read them exactly alike.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <expected>

namespace orvik::cli {

// The JSON text the source names; the error says what could not be read.
std::expected<QByteArray, QString> read_invoke_arguments(const QString &source);

// Blank text is the empty object; anything but an object is an error.
std::expected<QJsonObject, QString> parse_invoke_arguments(const QByteArray &json);

}  // namespace orvik::cli
