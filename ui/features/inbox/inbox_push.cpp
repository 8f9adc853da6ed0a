/*
 * Decodes one inbox message's JSON into an InboxPush, returning nullopt at the first check that
 * fails.
 */
#include "ui/features/inbox/inbox_push.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvik::ui {

std::optional<InboxPush> readInboxPush(const QString &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject event = document.object();
    // A missing or non-string "type" compares unequal, so such a message is rejected.
    if (event.value(QLatin1StringView("type")) != QJsonValue(QStringLiteral("inbox.push")))
        return std::nullopt;
    const QJsonValue text = event.value(QLatin1StringView("text"));
    // Blankness is tested on the trimmed text, but the text is kept exactly as sent.
    if (!text.isString() || text.toString().trimmed().isEmpty())
        return std::nullopt;
    const QJsonObject metadata = event.value(QLatin1StringView("metadata")).toObject();
    InboxPush push{.text = text.toString()};
    for (const auto &[name, target] : {std::pair{"source_device", &push.sourceDevice},
                                       std::pair{"lang", &push.language}, std::pair{"received_at", &push.receivedAt}}) {
        const QJsonValue value = metadata.value(QLatin1StringView(name));
        // A missing "metadata" reads as an empty object, so the first field fails here. An empty
        // string passes.
        if (!value.isString())
            return std::nullopt;
        *target = value.toString();
    }
    return push;
}

}  // namespace orvik::ui
