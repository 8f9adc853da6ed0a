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
    // The whole recording's bit rate: the lowest at which the local
    // recogniser's word accuracy matches WAV's in every run of
    // scripts/bench opus_bitrate (flite voices and real recordings, 1,024
    // words a run; the resampling dither differs between runs): at most 1
    // point below WAV over all words and at most one word below it on the
    // real recordings. Over two runs, 48 kb/s got 91.0 % of words against
    // WAV's 91.4 % and 77.7 % of real speech against 77.2 %; 24, 32 and 40 kb/s
    // lost 0.8 to 1.3 points and five to eight words of real speech; 16 kb/s
    // matched WAV in one run and lost two words of real speech in the other.
    // About 390 KB per minute, a fifth of the WAV.
    static constexpr int kBitRate = 48000;
    // What libopus accepts for one channel.
    static constexpr int kMinBitRate = 6000;
    static constexpr int kMaxBitRate = 256000;
    static constexpr char kMimeType[] = "audio/webm;codecs=opus";

    // `inputRate` is the rate of the samples pushed; others are resampled.
    // `bitRate` in bits per second, within [kMinBitRate, kMaxBitRate].
    // Loads the media codecs first if they are not loaded yet, which blocks:
    // the recorder avoids that on the UI thread (see media_codecs.h).
    static std::expected<std::unique_ptr<WebmOpusEncoder>, QString> create(int inputRate, int bitRate = kBitRate);
    virtual ~WebmOpusEncoder() = default;

    virtual std::expected<void, QString> push(std::span<const float> samples) = 0;
    // Flushes the encoder and closes the container; the encoder is spent.
    virtual std::expected<QByteArray, QString> finish() = 0;
};

}  // namespace orvik::ui
