// parse_release_manifest on the release server's latest.json, for this
// platform's key and for another one.
#include "src/updates/release_manifest.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView json(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &platform : {orvik::native::manifest_platform_key(), QStringLiteral("linux-aarch64")}) {
        const auto release = orvik::native::parse_release_manifest(json, platform);
        if (!release) {
            if (release.error().isEmpty())
                std::abort();
            continue;
        }
        // A download is offered only with both its address and its signature.
        if (release->download && (release->download->url.isEmpty() || release->download->signature.isEmpty()))
            std::abort();
    }
    return 0;
}
