// decode_audio on an uploaded recording (WAV, WebM/Opus, Ogg/Opus), with the
// backend's default cap lowered so that inputs stay quick. What decodes is
// 16 kHz mono within the cap.
#include "backend/audio_decoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr double kMaxSeconds = 30;
    const auto audio = orvik::backend::decode_audio({data, size}, kMaxSeconds);
    if (!audio) {
        if (audio.error().message.empty())
            std::abort();
        return 0;
    }
    if (audio->seconds() > kMaxSeconds + 0.1)
        std::abort();
    return 0;
}
