/*
 * Runs one recording at a time. record() opens the input and wires a capture that keeps only the
 * latest window. The silence detector, the limit timer and the stream's end signal all lead to
 * end(), and record() then suspends on ListeningEnd. end() stores how listening ended, releases
 * the input and resumes the waiting coroutine. That coroutine fails as cancelled or as no audio,
 * or it sends the last window for transcription.
 */
#include "ui/features/compose/compose_recorder.h"

#include "ui/core/audio/pcm_chunk_capture.h"

#include <QPointer>

namespace orvik::ui {

ComposeRecorder::ComposeRecorder(OpenInput openInput, Transcribe transcribe, ComposeRecorderOptions options,
                                 QObject *parent)
    : QObject(parent), openInput_(std::move(openInput)), transcribe_(std::move(transcribe)),
      options_(std::move(options))
{
}

ComposeRecorder::~ComposeRecorder()
{
    // A waiting record() resumes now, while the members it reads still exist.
    cancel();
}

QCoro::Task<ComposeRecordingOutcome> ComposeRecorder::record(TranscriptionRequest request)
{
    // A previous record() resumes here with Cancelled and returns before this one reuses the
    // shared members.
    cancel();
    auto opened = openInput_();
    if (!opened)
        co_return std::unexpected(ComposeRecordingFailure{ComposeRecordingFailure::Kind::Microphone, opened.error()});

    // These parts were kept alive by release() until now.
    capture_.reset();
    detector_.reset();
    limit_.reset();
    stream_ = std::move(*opened);
    lastWindow_.clear();
    // Reset before the wiring, so ListeningEnd does not see the previous recording's ending.
    ending_ = Ending::None;
    listening_ = true;
    Q_EMIT listeningChanged(true);

    PcmChunkCaptureOptions window{.chunkMs = options_.chunkMs, .windowMs = options_.windowMs};
    capture_ = std::make_unique<PcmChunkCapture>(
        *stream_, [this](const QByteArray &wav, int) { lastWindow_ = wav; }, [this](const QString &) {},
        std::move(window));
    detector_ = std::make_unique<SilenceDetector>(
        *stream_, [this] { end(Ending::Heard); }, options_.silenceMs, options_.detector);
    limit_ = options_.limitTimer();
    limit_->start(options_.limitMs, [this] { end(Ending::Heard); });
    connect(stream_.get(), &AudioStream::ended, this, [this] { end(Ending::Heard); });
    // When start fails, end() runs before the await, so await_ready is already true and record()
    // continues without suspending.
    if (!capture_->start())
        end(Ending::Heard);  // the input ended before it began: nothing was heard
    else
        detector_->start();

    QPointer<ComposeRecorder> self(this);
    const Ending ending = co_await ListeningEnd{*this};
    // Only a heard ending goes on to transcription; a stop() counts as heard.
    if (!self || ending != Ending::Heard)
        co_return std::unexpected(ComposeRecordingFailure{ComposeRecordingFailure::Kind::Cancelled,
                                                          QString::fromLatin1(kComposeRecordingCancelled)});
    if (lastWindow_.isEmpty())
        co_return std::unexpected(
            ComposeRecordingFailure{ComposeRecordingFailure::Kind::NoAudio, QString::fromLatin1(kComposeNoAudio)});

    // std::exchange also empties lastWindow_, so the audio is not kept after it is sent.
    request.blob = AudioBlob{std::exchange(lastWindow_, {}), QStringLiteral("audio/wav")};
    // The callable is copied so that it lives through the await.
    const Transcribe transcribe = transcribe_;
    const TranscriptionOutcome outcome = co_await transcribe(std::move(request));
    if (!outcome)
        co_return std::unexpected(
            ComposeRecordingFailure{ComposeRecordingFailure::Kind::Transcription, outcome.error()});
    co_return outcome->text;
}

void ComposeRecorder::stop()
{
    end(Ending::Heard);
}

void ComposeRecorder::cancel()
{
    end(Ending::Cancelled);
}

void ComposeRecorder::end(Ending ending)
{
    if (!listening_ || ending_ != Ending::None)
        return;  // the first of silence, the limit and a stop wins
    ending_ = ending;
    // release() runs while listening_ is still true, so a re-entrant end() from a stopping part
    // returns at the guard.
    release();
    listening_ = false;
    Q_EMIT listeningChanged(false);
    // The handle is cleared before resuming, so a later end() cannot resume the same coroutine
    // twice.
    if (const std::coroutine_handle<> waiting = std::exchange(waiting_, {}))
        waiting.resume();
}

void ComposeRecorder::release()
{
    if (limit_)
        limit_->stop();
    if (detector_)
        detector_->stop();
    // The input's last samples reach the capture before it flushes its window.
    if (stream_)
        stream_->stopTracks();
    if (capture_)
        capture_->stop();
    // The parts stay until the next recording: the one that ended this one
    // may be calling from inside itself.
    if (stream_) {
        // Disconnecting stops the stream's ended signal from reaching end() while it is being torn
        // down.
        stream_->disconnect(this);
        // Ownership passes to the event loop, and stream_ becomes null, so a second release()
        // skips these steps.
        stream_.release()->deleteLater();
    }
}

}  // namespace orvik::ui
