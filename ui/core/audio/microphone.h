#pragma once
// The microphone as an audio stream: Qt Multimedia capture, cleaned by the
// voice processor, delivered in blocks on the UI thread.

#include "ui/core/audio/audio_stream.h"

#include <QPointer>
#include <QString>

#include <expected>
#include <memory>

class QAudioDevice;
class QAudioSource;
class QIODevice;

namespace orvik::ui {

class MicrophoneSelector;
class VoiceProcessor;

struct MicrophoneConstraints {
    bool voiceProcessing = true;  // noise suppression, echo cancellation, gain control
    QString deviceId;             // this input and no other; empty: as `selector` says
    // The user's choice of microphone; null: the system default.
    MicrophoneSelector *selector = nullptr;
    // A recording follows the choice while it runs (to the system default
    // while the chosen input is unplugged, and back); a probe only opens.
    bool recording = true;
};

class MicrophoneStream final : public AudioStream {
    Q_OBJECT
public:
    static constexpr int kSampleRate = 48000;

    ~MicrophoneStream() override;
    int sampleRate() const override { return kSampleRate; }
    void stopTracks() override;
    bool isLive() const override { return live_; }
    // The id of the input being read.
    const QByteArray &deviceId() const { return deviceId_; }

Q_SIGNALS:
    // The stream moved to another input (the chosen one went or came back).
    void inputSwitched(const QByteArray &deviceId);

private:
    friend std::expected<std::unique_ptr<AudioStream>, QString> openMicrophone(const MicrophoneConstraints &);
    MicrophoneStream() = default;
    std::expected<void, QString> startSource(const QAudioDevice &device);
    void switchTo(const QString &deviceId);
    void readAvailable();

    std::unique_ptr<QAudioSource> source_;
    QIODevice *device_ = nullptr;
    QByteArray deviceId_;
    std::unique_ptr<VoiceProcessor> processor_;
    QPointer<MicrophoneSelector> selector_;
    bool live_ = false;
    int bytesPerSample_ = 4;
    bool integerSamples_ = false;
};

// Opens the microphone; fails with a description when no input exists or
// the system refuses it. Without a device id or a selector, the
// ORVIK_AUDIO_INPUT environment variable may name the input's id.
std::expected<std::unique_ptr<AudioStream>, QString> openMicrophone(const MicrophoneConstraints &constraints = {});

// The platform's name for a failure to open the microphone, from its text:
// "NotFoundError" when there is no such input, "NotReadableError" for any
// other failure. The error card words its reason by this name.
QString microphoneErrorName(const QString &error);

}  // namespace orvik::ui
