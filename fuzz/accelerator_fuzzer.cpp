// parse_accelerator on a hotkey as the settings hold it (UTF-8 text). An
// accepted accelerator names one key, and parsing it again gives the same.
#include "src/shell/accelerator.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto hotkey = orvik::native::parse_accelerator(text);
    if (!hotkey) {
        if (hotkey.error().isEmpty())
            std::abort();
        return 0;
    }
    if (hotkey->code.isEmpty())
        std::abort();
    const auto again = orvik::native::parse_accelerator(text);
    if (!again || again->code != hotkey->code || again->modifiers != hotkey->modifiers)
        std::abort();
    return 0;
}
