/*
 * Buffers pushed samples and hands out fixed-length chunks through the callback; flushRemaining
 * returns whatever is left, shorter than a chunk, and resets the buffer.
 */
#include "ui/core/audio/chunker.h"

#include <cmath>

namespace orvik::ui {

std::expected<std::unique_ptr<Chunker>, QString> Chunker::create(double chunkSamples, OnChunk onChunk)
{
    // Fractional lengths are floored, so 2.7 gives chunks of 2; NaN, infinities and values below 1
    // are rejected.
    if (!std::isfinite(chunkSamples) || chunkSamples < 1)
        return std::unexpected(QStringLiteral("chunkSamples must be a positive integer"));
    return std::unique_ptr<Chunker>(
        new Chunker(static_cast<std::size_t>(std::floor(chunkSamples)), std::move(onChunk)));
}

void Chunker::push(std::span<const float> samples)
{
    buffer_.insert(buffer_.end(), samples.begin(), samples.end());
    // Example with chunk 4 and an empty buffer: pushing 10 samples emits two chunks and leaves
    // start_ at 8; since 8 is at least 10/2, the prefix is then erased, leaving 2 samples.
    while (currentBufferLength() >= chunk_) {
        std::vector<float> chunk(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                                 buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + chunk_));
        start_ += chunk_;
        if (onChunk_)
            onChunk_(std::move(chunk));
    }
    // Drop the consumed prefix once it dominates, so the buffer stays small
    // without moving samples on every block.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
}

std::vector<float> Chunker::flushRemaining()
{
    std::vector<float> rest(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), buffer_.end());
    buffer_.clear();
    start_ = 0;
    return rest;
}

}  // namespace orvik::ui
