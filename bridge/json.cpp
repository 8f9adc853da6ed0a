#include "bridge/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace orvik::bridge {

std::expected<QJsonValue, QString> parseJson(const QByteArray &text)
{
    // QJsonDocument only takes arrays and objects at the top level; wrapping
    // the text in an array accepts scalars too and keeps error offsets useful.
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        const QString reason =
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("expected one JSON value");
        return std::unexpected(QStringLiteral("%1 at offset %2").arg(reason).arg(qMax(0, error.offset - 1)));
    }
    return doc.array().first();
}

QByteArray toJsonText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QString> optionalString(const QJsonObject &args, const QString &key)
{
    const auto value = args.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

}  // namespace orvik::bridge
