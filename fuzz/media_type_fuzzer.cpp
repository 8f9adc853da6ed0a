// validate_media_type on the media type an upload declares (UTF-8 text).
// Whatever it accepts has the "type/subtype" shape and no control
// characters (HTTP allows none, escaped or not, but the tab).
#include "src/service/media_type.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto valid = orvik::native::validate_media_type(text);
    if (!valid) {
        if (valid.error().isEmpty())
            std::abort();
        return 0;
    }
    if (!text.contains(QLatin1Char('/')))
        std::abort();
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f)
            std::abort();
    }
    return 0;
}
