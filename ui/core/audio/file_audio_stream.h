#pragma once
// A recording played into the pipeline as if it were spoken: used by
// orvik-cli, developer builds and tests in place of the microphone.

#include "ui/core/audio/audio_stream.h"

#include <QString>
#include <QTimer>

#include <expected>
#include <memory>
#include <vector>

namespace orvik::ui {

// Decodes any audio file FFmpeg reads to mono float samples at `rate`.
std::expected<std::vector<float>, QString> decodeAudioFile(const QString &path, int rate);

class FileAudioStream final : public AudioStream {
    Q_OBJECT
public:
    enum class Pace { RealTime, Fast };
    static constexpr int kSampleRate = 48000;
    static constexpr int kBlock = 960;  // 20 ms

    FileAudioStream(std::vector<float> samples, Pace pace, QObject *parent = nullptr);
    static std::expected<std::unique_ptr<FileAudioStream>, QString> open(const QString &path, Pace pace);

    int sampleRate() const override { return kSampleRate; }
    void stopTracks() override;
    bool isLive() const override { return live_; }

private:
    void deliverNext();

    std::vector<float> samples_;
    std::size_t position_ = 0;
    bool live_ = true;
    QTimer timer_;
};

}  // namespace orvik::ui
