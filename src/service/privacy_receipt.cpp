/*
 * Converts the service's snake_case privacy receipt into the client's camelCase object, copying
 * only the five known members and dropping any others.
 */
#include "src/service/privacy_receipt.h"

namespace orvik::native {

std::optional<QJsonObject> normalize_privacy_receipt(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject in = value.toObject();
    static constexpr std::pair<const char *, const char *> kStrings[] = {
        {"audio_retention_policy", "audioRetentionPolicy"},
        {"audio_received_at", "audioReceivedAt"},
        {"transcribed_at", "transcribedAt"},
        {"audio_discarded_at", "audioDiscardedAt"},
    };
    QJsonObject out;
    // The first member that is missing or not a string rejects the whole receipt; a present
    // string, even an empty one, is copied as it is.
    for (const auto &[wire, client] : kStrings) {
        const QJsonValue member = in.value(QLatin1StringView(wire));
        if (!member.isString())
            return std::nullopt;
        out.insert(QLatin1StringView(client), member);
    }
    const QJsonValue ms = in.value(QLatin1StringView("audio_in_memory_ms"));
    if (!ms.isDouble())
        return std::nullopt;
    out.insert(QLatin1StringView("audioInMemoryMs"), ms.toDouble());
    return out;
}

}  // namespace orvik::native
