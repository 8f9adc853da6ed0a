#pragma once
// Cuts the live signal into fixed-length pieces and hands each non-silent
// piece over as a 16 kHz WAV file. With a window longer than the chunk, each
// piece is the whole latest window instead (growing until the window fills).

#include "ui/core/audio/audio_stream.h"
#include "ui/core/audio/chunker.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvik::ui {

struct PcmChunkCaptureOptions {
    int chunkMs = 3000;
    std::optional<int> windowMs;  // default: the chunk length
};

class PcmChunkCapture {
public:
    static constexpr int kDefaultChunkMs = 3000;
    static constexpr int kBlockSamples = 4096;

    using OnChunk = std::function<void(const QByteArray &wav, int sampleRate)>;
    using OnError = std::function<void(const QString &error)>;

    using Options = PcmChunkCaptureOptions;

    PcmChunkCapture(AudioStream &stream, OnChunk onChunk, OnError onError, Options options = {});
    ~PcmChunkCapture();

    bool start();
    void stop();

private:
    void onBlock(const QVector<float> &block);
    void onPiece(std::vector<float> piece);
    void emitSamples(std::span<const float> samples);

    AudioStream &stream_;
    OnChunk onChunk_;
    OnError onError_;
    int chunkMs_;
    int windowMs_;
    bool running_ = false;
    bool stopped_ = false;
    std::unique_ptr<Chunker> chunker_;
    std::vector<float> ring_;
    std::size_t ringCapacity_ = 0;
    std::vector<float> block_;  // samples gathered into processing blocks
    QMetaObject::Connection connection_;
};

}  // namespace orvik::ui
