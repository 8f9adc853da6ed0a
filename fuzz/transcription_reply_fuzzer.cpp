// read_transcription_reply on the body the service answers the multipart
// upload with: strict JSON, the reply's type rules and its privacy receipt.
// The first byte picks the status (success or one of the failures), so both
// the result and the failure-detail paths are reached.
#include "src/service/transcription_reply.h"

#include <QJsonArray>

#include <array>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static constexpr std::array<long, 8> kStatuses{200, 201, 204, 400, 401, 413, 500, 599};
    orvik::native::HttpReply reply;
    reply.status = kStatuses[data[0] % kStatuses.size()];
    reply.body = QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const bool copied = data[0] & 0x80;
    const auto result = orvik::native::read_transcription_reply(reply, copied);
    if (!result) {
        if (result.error().isEmpty())
            std::abort();
        return 0;
    }
    // A result always carries the text and at least the backend notice.
    if (reply.status < 200 || reply.status > 299 || !result->value(QLatin1StringView("text")).isString() ||
        result->value(QLatin1StringView("warnings")).toArray().isEmpty())
        std::abort();
    const QJsonValue receipt = result->value(QLatin1StringView("privacyReceipt"));
    if (!receipt.isNull() && !receipt.isObject())
        std::abort();
    return 0;
}
