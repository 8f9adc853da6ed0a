#pragma once
// The FFmpeg-backed codecs (the WebM/Opus recorder and the audio-file
// decoder) live in a module loaded on first use. FFmpeg's dependency tree is
// as large as the rest of the app's together, and many sessions never record
// a whole file (streamed dictation sends WAV), so the app neither pays for it
// at start nor keeps it in memory until it is needed.

#include "ui/core/audio/webm_opus_encoder.h"

#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace orvik::ui {

class MediaCodecs {
public:
    virtual ~MediaCodecs() = default;
    virtual std::expected<std::unique_ptr<WebmOpusEncoder>, QString> createWebmOpusEncoder(int inputRate,
                                                                                           int bitRate) const = 0;
    // Any audio file FFmpeg reads, as mono float samples at `rate`.
    virtual std::expected<std::vector<float>, QString> decodeAudioFile(const QString &path, int rate) const = 0;
};

// The module's one exported function. It returns its codecs only to the
// version of Orvik it was built with: after an update has replaced the
// install tree, a running older app must not load the newer module.
inline constexpr char kMediaCodecsEntry[] = "orvik_media_codecs";
using MediaCodecsEntry = const MediaCodecs *(*)(const char *appVersion);
inline constexpr char kMediaCodecsModule[] = "orvik-media.so";

using MediaCodecsResult = std::expected<const MediaCodecs *, QString>;

// Loads the module once and returns its codecs; blocks while it loads (tens
// of milliseconds), so the UI thread uses `whenMediaCodecsLoaded` instead.
// Concurrent callers wait for the same load.
const MediaCodecsResult &loadMediaCodecs();

// The codecs if they are loaded already, without waiting; null otherwise.
const MediaCodecs *loadedMediaCodecs();

// Loads the module on a worker thread (once) and calls `done` on `context`'s
// thread when it is ready or failed; never before this returns, and never
// after `context` is destroyed.
void whenMediaCodecsLoaded(QObject *context, std::function<void(const MediaCodecsResult &)> done);

}  // namespace orvik::ui
