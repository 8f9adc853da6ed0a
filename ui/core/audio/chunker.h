#pragma once

#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace orvik::ui {

// Cuts a stream of samples into pieces of a fixed length.
class Chunker {
public:
    using OnChunk = std::function<void(std::vector<float> chunk)>;

    static std::expected<std::unique_ptr<Chunker>, QString> create(double chunkSamples, OnChunk onChunk);

    void push(std::span<const float> samples);
    std::vector<float> flushRemaining();
    std::size_t currentBufferLength() const { return buffer_.size() - start_; }

private:
    Chunker(std::size_t chunkSamples, OnChunk onChunk) : chunk_(chunkSamples), onChunk_(std::move(onChunk)) {}

    std::size_t chunk_;
    OnChunk onChunk_;
    std::vector<float> buffer_;
    std::size_t start_ = 0;  // consumed prefix, compacted lazily
};

}  // namespace orvik::ui
