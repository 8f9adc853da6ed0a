/*
 * Stores the rewrite opt-in as one compact JSON record under a single storage key and reads it
 * back. A missing or malformed record counts as not opted in.
 */
#include "ui/features/app_rules/rewrite_opt_in.h"

#include "ui/core/base/storage_keys.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvik::ui {

// A missing item gives the default: off, with no time. Text that is not a JSON object parses to an
// empty object and is also off. Only a JSON boolean true enables it, so "true" as a string or 1
// stays off.
RewriteOptIn readRewriteOptIn(const Storage &storage)
{
    const std::optional<QString> stored = storage.getItem(keys::kTransformOptIn);
    if (!stored)
        return {};
    const QJsonObject record = QJsonDocument::fromJson(stored->toUtf8()).object();
    const QJsonValue acceptedAt = record.value(QLatin1StringView("acceptedAt"));
    return {record.value(QLatin1StringView("enabled")) == QJsonValue(true),
            acceptedAt.isString() ? acceptedAt.toString() : QString()};
}

void acceptRewriteOptIn(Storage &storage, const QDateTime &now)
{
    // The acceptance time is converted to UTC and written with milliseconds.
    const QJsonObject record{{QStringLiteral("enabled"), true},
                             {QStringLiteral("acceptedAt"), now.toUTC().toString(Qt::ISODateWithMs)}};
    storage.setItem(keys::kTransformOptIn, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

void declineRewriteOptIn(Storage &storage)
{
    const QJsonObject record{{QStringLiteral("enabled"), false}};
    storage.setItem(keys::kTransformOptIn, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

}  // namespace orvik::ui
