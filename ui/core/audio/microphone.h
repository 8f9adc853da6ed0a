#pragma once
// The microphone as an audio stream: Qt Multimedia capture, cleaned by the
// voice processor, delivered in blocks on the UI thread.

#include "ui/core/audio/audio_stream.h"

#include <QString>

#include <expected>
#include <memory>

class QAudioSource;
class QIODevice;

namespace orvik::ui {

class VoiceProcessor;

struct MicrophoneConstraints {
    bool voiceProcessing = true;  // noise suppression, echo cancellation, gain control
    QString deviceId;             // empty: the system's default input
};

class MicrophoneStream final : public AudioStream {
    Q_OBJECT
public:
    static constexpr int kSampleRate = 48000;

    ~MicrophoneStream() override;
    int sampleRate() const override { return kSampleRate; }
    void stopTracks() override;
    bool isLive() const override { return live_; }

private:
    friend std::expected<std::unique_ptr<AudioStream>, QString> openMicrophone(const MicrophoneConstraints &);
    MicrophoneStream() = default;
    void readAvailable();

    std::unique_ptr<QAudioSource> source_;
    QIODevice *device_ = nullptr;
    std::unique_ptr<VoiceProcessor> processor_;
    bool live_ = false;
    int bytesPerSample_ = 4;
    bool integerSamples_ = false;
};

// Opens the microphone; fails with a description when no input exists or
// the system refuses it. The ORVIK_AUDIO_INPUT environment variable may name
// the input's id when no device is chosen.
std::expected<std::unique_ptr<AudioStream>, QString> openMicrophone(const MicrophoneConstraints &constraints = {});

// The platform's name for a failure to open the microphone, from its text:
// "NotFoundError" when there is no such input, "NotReadableError" for any
// other failure. The error card words its reason by this name.
QString microphoneErrorName(const QString &error);

}  // namespace orvik::ui
