/*
 * Subscribes to an AudioStream's samples, regroups them into fixed 4096-sample blocks, and feeds a
 * Chunker that hands back chunk-length pieces. onPiece either passes a piece straight on or, with
 * a longer window, appends it to a bounded buffer and passes on the whole buffer. emitSamples
 * drops silent audio, downsamples to 16 kHz, encodes a WAV and calls onChunk. stop pushes the
 * unfinished block and the chunker's remainder through the same path; stopped_ stays set
 * afterwards, so later blocks are ignored.
 */
#include "ui/core/audio/pcm_chunk_capture.h"

#include "ui/core/audio/level_meter.h"
#include "ui/core/audio/pcm_conversion.h"

#include <algorithm>
#include <cmath>

namespace orvik::ui {

PcmChunkCapture::PcmChunkCapture(AudioStream &stream, OnChunk onChunk, OnError onError, Options options)
    : stream_(stream), onChunk_(std::move(onChunk)), onError_(std::move(onError)), chunkMs_(options.chunkMs),
      windowMs_(std::max(options.chunkMs, options.windowMs.value_or(options.chunkMs)))
{
}

PcmChunkCapture::~PcmChunkCapture()
{
    QObject::disconnect(connection_);
}

bool PcmChunkCapture::start()
{
    if (running_)
        return true;
    const double rate = stream_.sampleRate();
    // Ring size in samples, rounded: 10000 ms at 48 kHz gives 480000. It is zero when the window
    // equals the chunk, which turns the ring off.
    ringCapacity_ = windowMs_ > chunkMs_ ? static_cast<std::size_t>(std::floor(windowMs_ / 1000.0 * rate + 0.5)) : 0;
    ring_.clear();
    ring_.reserve(ringCapacity_);
    // Chunk length in samples, at least one: 3000 ms at 48 kHz gives 144000.
    auto chunker = Chunker::create(std::max(1.0, std::floor(chunkMs_ / 1000.0 * rate + 0.5)),
                                   [this](std::vector<float> piece) { onPiece(std::move(piece)); });
    if (!chunker || !stream_.isLive()) {
        if (onError_) {
            try {
                // The error callback gets the chunker's message, or a stream-ended message when
                // the stream is not live; anything it throws is swallowed, and start returns
                // false.
                onError_(chunker ? QStringLiteral("the audio stream has ended") : chunker.error());
            } catch (...) {
            }
        }
        return false;
    }
    chunker_ = std::move(*chunker);
    block_.reserve(kBlockSamples);
    connection_ =
        QObject::connect(&stream_, &AudioStream::samples, &stream_, [this](const QVector<float> &b) { onBlock(b); });
    running_ = true;
    return true;
}

void PcmChunkCapture::onBlock(const QVector<float> &block)
{
    if (stopped_ || !chunker_)
        return;
    // Work in processing blocks of a fixed size, whatever size the input
    // delivers, so chunk boundaries do not depend on the device.
    std::size_t offset = 0;
    const auto total = static_cast<std::size_t>(block.size());
    while (offset < total) {
        // For example, with 4000 samples gathered and 200 arriving, 96 complete a block that is
        // pushed, and 104 start the next one.
        const std::size_t take = std::min(total - offset, kBlockSamples - block_.size());
        block_.insert(block_.end(), block.begin() + static_cast<qsizetype>(offset),
                      block.begin() + static_cast<qsizetype>(offset + take));
        offset += take;
        if (block_.size() == kBlockSamples) {
            chunker_->push(block_);
            block_.clear();
        }
    }
}

void PcmChunkCapture::onPiece(std::vector<float> piece)
{
    if (ringCapacity_ == 0) {
        emitSamples(piece);
        return;
    }
    // A piece at least as long as the ring keeps only its last ringCapacity_ samples.
    if (piece.size() >= ringCapacity_) {
        ring_.assign(piece.end() - static_cast<std::ptrdiff_t>(ringCapacity_), piece.end());
    } else {
        // Drops the oldest samples so the ring and the new piece fit together: a ring of 400000
        // out of 480000 plus a piece of 144000 gives an overflow of 64000.
        const std::size_t overflow =
            ring_.size() + piece.size() > ringCapacity_ ? ring_.size() + piece.size() - ringCapacity_ : 0;
        ring_.erase(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(overflow));
        ring_.insert(ring_.end(), piece.begin(), piece.end());
    }
    emitSamples(ring_);
}

void PcmChunkCapture::emitSamples(std::span<const float> samples)
{
    // Empty or silent audio produces no chunk at all.
    if (samples.empty() || isSilent(samples))
        return;
    auto resampled = resampleTo16k(samples, stream_.sampleRate());
    if (!resampled)
        return;
    // Rates below 16 kHz are not upsampled; such chunks carry their real rate.
    const int rate = stream_.sampleRate() < kTargetSampleRate ? stream_.sampleRate() : kTargetSampleRate;
    auto wav = encodeWav(floatTo16Bit(*resampled), rate);
    if (wav && onChunk_)
        onChunk_(*wav, rate);
}

void PcmChunkCapture::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    QObject::disconnect(connection_);
    if (chunker_) {
        // The samples still in an unfinished processing block belong to the
        // recording as well: they are part of the last, shorter chunk.
        chunker_->push(block_);
        block_.clear();
        // The remainder, shorter than a chunk, goes through onPiece like any piece, so with a ring
        // the final window is emitted as well.
        std::vector<float> rest = chunker_->flushRemaining();
        if (!rest.empty())
            onPiece(std::move(rest));
    }
    chunker_.reset();
    ring_.clear();
    running_ = false;
}

}  // namespace orvik::ui
