#pragma once
// Encodes mono float samples to Opus in a WebM container, in memory, while
// they arrive; finishing only flushes the last frames and writes the index.

#include <QByteArray>
#include <QString>

#include <expected>
#include <memory>
#include <span>

namespace orvik::ui {

class WebmOpusEncoder {
public:
    static constexpr int kOpusRate = 48000;
    static constexpr int kBitRate = 24000;
    static constexpr char kMimeType[] = "audio/webm;codecs=opus";

    // `inputRate` is the rate of the samples pushed; others are resampled.
    static std::expected<std::unique_ptr<WebmOpusEncoder>, QString> create(int inputRate);
    ~WebmOpusEncoder();

    std::expected<void, QString> push(std::span<const float> samples);
    // Flushes the encoder and closes the container; the encoder is spent.
    std::expected<QByteArray, QString> finish();

    qint64 samplesEncoded() const;

private:
    struct Impl;
    explicit WebmOpusEncoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvik::ui
