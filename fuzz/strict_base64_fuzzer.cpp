// decode_base64_strict on the bridge's audio text. Only the canonical form
// is accepted, so whatever decodes must encode back to exactly the input.
#include "src/service/strict_base64.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto decoded = orvik::native::decode_base64_strict(text);
    if (!decoded) {
        if (decoded.error().isEmpty())
            std::abort();
        return 0;
    }
    if (decoded->toBase64() != text)
        std::abort();
    return 0;
}
