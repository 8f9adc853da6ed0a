#include "app/orvik-cli/invoke_arguments.h"

#include "bridge/json.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace orvik::cli {

std::expected<QByteArray, QString> read_invoke_arguments(const QString &source)
{
    if (source == QLatin1StringView("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return std::unexpected(QStringLiteral("could not read arguments from standard input"));
        return in.readAll();
    }
    if (source.startsWith(QLatin1Char('@'))) {
        QFile in(source.mid(1));
        if (!in.open(QIODevice::ReadOnly))
            return std::unexpected(
                QStringLiteral("could not read arguments from %1: %2").arg(in.fileName(), in.errorString()));
        return in.readAll();
    }
    return source.toUtf8();
}

std::expected<QJsonObject, QString> parse_invoke_arguments(const QByteArray &json)
{
    if (json.trimmed().isEmpty())
        return QJsonObject{};
    // Parsed straight into a document: a recording's arguments are a
    // megabyte or more, and every copy of them costs time on each call.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    // Anything else is rare; the bridge's parser tells a scalar from a
    // mistake and words the error.
    auto parsed = bridge::parseJson(json);
    if (!parsed)
        return std::unexpected(QStringLiteral("arguments are not valid JSON: ") + parsed.error());
    if (!parsed->isObject())
        return std::unexpected(QStringLiteral("arguments must be a JSON object"));
    return parsed->toObject();
}

}  // namespace orvik::cli
