#pragma once
// One Compose recording, of the goal or of a content piece: the app's audio
// input cut into a sliding window, ended by a pause, a time limit or the
// caller, then transcribed. The latest window heard is what is sent.

#include "ui/core/audio/audio_stream.h"
#include "ui/core/audio/silence_detector.h"
#include "ui/core/base/clock.h"
#include "ui/core/service/transcription.h"
#include "ui/features/compose/compose_errors.h"

#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <expected>
#include <functional>
#include <memory>

namespace orvik::ui {

class PcmChunkCapture;

using ComposeRecordingOutcome = std::expected<QString, ComposeRecordingFailure>;

struct ComposeRecorderOptions {
    int silenceMs = 1500;
    int limitMs = 60'000;
    int chunkMs = 3000;
    int windowMs = 60'000;
    IntervalTimerFactory limitTimer = makeQtIntervalTimer;
    SilenceDetectorOptions detector;
};

class ComposeRecorder final : public QObject {
    Q_OBJECT
public:
    using OpenInput = std::function<std::expected<std::unique_ptr<AudioStream>, QString>()>;
    using Transcribe = std::function<QCoro::Task<TranscriptionOutcome>(TranscriptionRequest)>;

    ComposeRecorder(OpenInput openInput, Transcribe transcribe, ComposeRecorderOptions options = {},
                    QObject *parent = nullptr);
    // A recording still running ends as cancelled.
    ~ComposeRecorder() override;

    // Records and transcribes; `request` carries everything but the audio.
    // A recording already running is cancelled first.
    QCoro::Task<ComposeRecordingOutcome> record(TranscriptionRequest request);
    // Ends the listening now; what was heard is transcribed.
    void stop();
    // Ends the listening and fails the recording as cancelled.
    void cancel();
    // From record() until the input is released.
    bool isListening() const { return listening_; }

Q_SIGNALS:
    void listeningChanged(bool listening);

private:
    enum class Ending { None, Heard, Cancelled };

    // Suspends record() until the listening ends; resumed at once by end().
    struct ListeningEnd {
        ComposeRecorder &recorder;
        bool await_ready() const noexcept { return recorder.ending_ != Ending::None; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { recorder.waiting_ = waiting; }
        Ending await_resume() const noexcept { return recorder.ending_; }
    };

    void end(Ending ending);
    void release();

    OpenInput openInput_;
    Transcribe transcribe_;
    ComposeRecorderOptions options_;
    std::unique_ptr<AudioStream> stream_;
    std::unique_ptr<PcmChunkCapture> capture_;
    std::unique_ptr<SilenceDetector> detector_;
    std::unique_ptr<IntervalTimer> limit_;
    QByteArray lastWindow_;
    Ending ending_ = Ending::None;
    std::coroutine_handle<> waiting_;
    bool listening_ = false;
};

}  // namespace orvik::ui
