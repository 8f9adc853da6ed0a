/*
 * A fake audio stream whose samples the test pushes in blocks through feed(), plus a helper that
 * builds a sine tone at a chosen RMS level; it stays live until stopTracks() is called.
 */
#pragma once
// A stream the test feeds by hand.

#include "ui/core/audio/audio_stream.h"

#include <cmath>
#include <vector>

namespace orvik::test {

class FakeAudioStream final : public ui::AudioStream {
public:
    explicit FakeAudioStream(int rate = 48000) : rate_(rate) {}
    int sampleRate() const override { return rate_; }
    void stopTracks() override { live_ = false; }
    bool isLive() const override { return live_; }

    // Emits the samples in consecutive blocks of `block`, the last one shorter: 2500 samples with
    // the default block give 1000, 1000 and 500.
    void feed(const std::vector<float> &samples, int block = 1000)
    {
        for (std::size_t at = 0; at < samples.size(); at += static_cast<std::size_t>(block)) {
            const auto end = std::min(samples.size(), at + static_cast<std::size_t>(block));
            Q_EMIT this->samples(QVector<float>(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                                samples.begin() + static_cast<std::ptrdiff_t>(end)));
        }
    }

private:
    int rate_;
    bool live_ = true;
};

// A sine whose RMS level is `db` dBFS.
inline std::vector<float> tone(std::size_t count, double db, int rate = 48000, double hz = 440.0)
{
    // A sine's RMS is its peak over √2, so the peak is 10^(db/20)·√2; for db = -20 that is
    // 0.1·1.414 ≈ 0.141.
    const double amplitude = std::pow(10.0, db / 20.0) * std::sqrt(2.0);
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return out;
}

}  // namespace orvik::test
