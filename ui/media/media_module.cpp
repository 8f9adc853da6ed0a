// The entry point the app resolves when it loads this module.

#include "ui/core/audio/media_codecs.h"
#include "ui/media/ffmpeg_media.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cstring>

namespace orvik::ui::media {

// av_strerror writes into the zero-filled buffer, giving for example "could not open x: No such
// file or directory".
QString avError(const QString &what, int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return what + QStringLiteral(": ") + QString::fromUtf8(buffer);
}

namespace {

class FfmpegMediaCodecs final : public MediaCodecs {
public:
    std::expected<std::unique_ptr<WebmOpusEncoder>, QString> createWebmOpusEncoder(int inputRate,
                                                                                   int bitRate) const override
    {
        return createWebmOpusWriter(inputRate, bitRate);
    }
    std::expected<std::vector<float>, QString> decodeAudioFile(const QString &path, int rate) const override
    {
        return media::decodeAudioFile(path, rate);
    }
};

}  // namespace
}  // namespace orvik::ui::media

// Returns null unless the caller passes exactly the version string this module was built with, so
// an app of another version gets no codecs. The codecs object is a function-local static created
// on the first matching call.
extern "C" Q_DECL_EXPORT const orvik::ui::MediaCodecs *orvik_media_codecs(const char *appVersion)
{
    if (!appVersion || std::strcmp(appVersion, ORVIK_MEDIA_APP_VERSION) != 0)
        return nullptr;
    static const orvik::ui::media::FfmpegMediaCodecs codecs;
    return &codecs;
}
