/*
 * Runs one dictation at a time, from microphone to result. start() opens the microphone and
 * records either whole, with a compressed recorder uploaded after stop, or streamed, with PCM
 * chunks sent to a stitcher that transcribes them while the user speaks. stop() ends whichever
 * mode is active, and a coroutine then uploads or stitches the audio, optionally translates, and
 * emits resultReady. Capture objects are released on a later event-loop turn. Each await is
 * followed by a QPointer check, because the engine may be destroyed while a request is pending.
 * The last whole recording is kept until a transcription of it succeeds, so retryLastCapture() can
 * upload it again.
 */
#include "ui/core/dictation/dictation_engine.h"

#include "ui/core/audio/compressed_recorder.h"
#include "ui/core/audio/pcm_chunk_capture.h"
#include "ui/core/dictation/chunk_language.h"
#include "ui/core/dictation/chunk_stitcher.h"
#include "ui/i18n/translator.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace orvik::ui {
namespace {

const QString kTooShort = i18n::englishText(QStringLiteral("error.reason.too_short"));

// Builds the plural by hand: 1 gives "1 audio segment failed", 3 gives "3 audio segments failed".
QString failureNote(int failed)
{
    return QStringLiteral("%1 audio %2 failed to transcribe (provider error or rate limit) — that part of your "
                          "dictation is missing. Try again, or switch the transcription model in Settings.")
        .arg(failed)
        .arg(failed == 1 ? QStringLiteral("segment") : QStringLiteral("segments"));
}

// Destroys capture objects on the next turn of the event loop, so that a
// handler running inside one of them (the recorder's stop handler) never
// deletes its own caller.
template <typename T> void releaseLater(std::unique_ptr<T> &owned)
{
    if (!owned)
        return;
    T *raw = owned.release();
    // A zero-delay single shot runs after the current handler returns, so the object outlives the
    // call stack that may be inside it.
    QTimer::singleShot(0, [raw] { delete raw; });
}

}  // namespace

DictationEngine::DictationEngine(DictationServices services, QObject *parent)
    : QObject(parent), services_(std::move(services))
{
}

DictationEngine::~DictationEngine()
{
    // Detaching first keeps a stopping recorder from calling finishWhole on an engine being
    // destroyed.
    if (recorder_)
        recorder_->detachStopHandler();
    if (stitcher_)
        stitcher_->cancel();
    // The detector, capture and recorder are built on *stream_, so they are destroyed here, before
    // the stream member.
    detector_.reset();
    capture_.reset();
    recorder_.reset();
    if (stream_)
        stream_->stopTracks();
}

void DictationEngine::start(const DictationStartContext &context)
{
    // A second press during startup or recording is ignored.
    if (startInFlight_ || recordingActive_)
        return;
    startInFlight_ = true;
    pendingHoldStop_ = false;
    runStart(context);
    startInFlight_ = false;
    // A hold release that arrived while runStart was running armed pendingHoldStop_; it is acted
    // on only if recording really began, and is cleared either way.
    if (std::exchange(pendingHoldStop_, false) && recordingActive_)
        Q_EMIT stopRequested();
}

void DictationEngine::runStart(const DictationStartContext &context)
{
    if (context.readinessGate) {
        if (const auto blocked = context.readinessGate()) {
            Q_EMIT statusChanged(*blocked);
            return;
        }
    }
    // The old recorder's handler is detached and the stitcher cancelled before release, so late
    // audio from the previous recording produces no upload or stitched text.
    if (recorder_ || stream_ || capture_) {
        // Leftovers of an earlier recording upload nothing.
        if (recorder_)
            recorder_->detachStopHandler();
        if (stitcher_)
            stitcher_->cancel();
        releaseAllCapture();
    }

    Q_EMIT statusChanged(QStringLiteral("Requesting microphone permission..."));
    auto opened = services_.openMicrophone();
    if (!opened) {
        Q_EMIT microphonePermission(QStringLiteral("denied"));
        Q_EMIT failed(opened.error(), QStringLiteral("microphone"));
        return;
    }
    Q_EMIT microphonePermission(QStringLiteral("granted"));
    stream_ = std::move(*opened);
    Q_EMIT transcriptReset();
    // The kept capture is dropped at each new recording, so a retry can only target the newest
    // audio.
    lastCapture_.reset();
    stopTime_.reset();
    activeContext_ = context;

    if (context.streaming) {
        if (startStreamed(context))
            return;
        // The stream opened above is kept, and the whole-file recorder below reuses it.
        if (stitcher_)
            stitcher_->cancel();
        releaseLater(stitcher_);
        Q_EMIT diagnostic(
            QStringLiteral("streaming capture failed to start — falling back to the non-streaming recorder"));
    }
    startWhole(context);
}

void DictationEngine::startWhole(const DictationStartContext &context)
{
    recorder_ = std::make_unique<CompressedRecorder>(*stream_);
    if (context.hotkeyBehavior == QLatin1StringView("auto_stop"))
        startDetector(false, context.silenceSensitivity);
    recorder_->setStopHandler(
        [this](const QByteArray &data, const QString &mime, const QString &error) { finishWhole(data, mime, error); });
    if (auto started = recorder_->start(); !started) {
        const QString error = started.error();
        // On failure the stream is released too, so the microphone is closed.
        releaseAllCapture();
        Q_EMIT failed(error, QStringLiteral("microphone"));
        return;
    }
    announceRecordingStarted();
    Q_EMIT statusChanged(QStringLiteral("Recording... speak now"));
}

void DictationEngine::startDetector(bool streamed, const QString &sensitivity)
{
    if (!stream_)
        return;
    QPointer<DictationEngine> self(this);
    auto detector = std::make_unique<SilenceDetector>(
        *stream_,
        [self, streamed] {
            // The detector is released later rather than at once, so a silence that fires after
            // the recording ended must not request a stop.
            if (!self || !self->recordingActive_)
                return;
            if (streamed && self->detector_) {
                Q_EMIT self->diagnostic(QStringLiteral("silence detected level=%1dB threshold=%2dB ticks=%3")
                                            .arg(self->detector_->currentLevelDb(), 0, 'f', 1)
                                            .arg(self->detector_->currentThresholdDb(), 0, 'f', 1)
                                            .arg(self->detector_->sampleCount()));
            }
            Q_EMIT self->stopRequested();
        },
        silenceMsForSensitivity(sensitivity), services_.detectorOptions);
    detector->start();
    // The detector is stored only after it has started.
    detector_ = std::move(detector);
}

void DictationEngine::announceRecordingStarted()
{
    recordingActive_ = true;
    Q_EMIT recordingStarted(QDateTime::currentMSecsSinceEpoch());
}

void DictationEngine::announceRecordingEnded()
{
    recordingActive_ = false;
    Q_EMIT recordingEnded();
}

bool DictationEngine::startStreamed(const DictationStartContext &context)
{
    dictionaryPromptText_ =
        services_.dictionaryPrompt ? services_.dictionaryPrompt(context.dictionaryTerms) : QString();
    // Counters and chunk details are reset for each streamed recording; finishStreamed also clears
    // them when it takes them.
    chunksSent_ = 0;
    chunksFailed_ = 0;
    chunkInfos_.clear();
    Q_EMIT diagnostic(QStringLiteral("startRecording streaming=on hotkey=%1 model=%2")
                          .arg(context.hotkeyBehavior, context.transcriptionModel));
    // "auto" stays in force until transcribeChunk settles a language from a chunk; later chunks
    // are then sent with that language.
    chunkLanguage_ = context.inputLanguage.isEmpty() || context.inputLanguage == QLatin1StringView("auto")
                         ? QStringLiteral("auto")
                         : context.inputLanguage;

    QPointer<DictationEngine> self(this);
    // The stitcher only asks while it is this engine's: once stopped it
    // takes no more chunks, and it is cancelled before it is let go.
    stitcher_ = std::make_unique<ChunkStitcher>(
        ChunkStitcher::Mode::Append,
        [this](QByteArray wav, QString prior, int index) {
            return transcribeChunk(std::move(wav), std::move(prior), index);
        },
        [self](const QString &text) {
            if (self)
                Q_EMIT self->partialText(text);
        });

    capture_ = std::make_unique<PcmChunkCapture>(
        *stream_,
        [self](const QByteArray &wav, int) {
            if (!self || !self->stitcher_)
                return;
            ++self->chunksSent_;
            Q_EMIT self->diagnostic(QStringLiteral("chunk #%1 sent — %2 KB WAV")
                                        .arg(self->chunksSent_)
                                        .arg(wav.size() / 1024.0, 0, 'f', 1));
            self->stitcher_->add(wav);
        },
        [self](const QString &error) {
            if (self)
                Q_EMIT self->failed(error, QStringLiteral("microphone"));
        });
    if (!capture_->start()) {
        capture_.reset();
        return false;
    }
    if (context.hotkeyBehavior == QLatin1StringView("auto_stop"))
        startDetector(true, context.silenceSensitivity);
    announceRecordingStarted();
    Q_EMIT statusChanged(QStringLiteral("Streaming… speak now"));
    return true;
}

QCoro::Task<std::optional<QString>> DictationEngine::transcribeChunk(QByteArray wav, QString prior, int index)
{
    // Chunks under kMinimumUpload (2048 bytes) give an empty text rather than nullopt, so they are
    // not counted as failures.
    if (wav.size() < kMinimumUpload || !activeContext_)
        co_return QString();
    const DictationStartContext &ctx = *activeContext_;
    TranscriptionRequest request;
    request.blob = {wav, QStringLiteral("audio/wav")};
    request.mode = QStringLiteral("transcribe_only");
    request.inputLanguage = chunkLanguage_;
    request.targetLanguage = ctx.outputLanguage;
    request.copyToClipboard = false;
    // chunkPrompt gets the dictionary prompt, the text stitched so far and the current chunk
    // language.
    request.customDictionary = chunkPrompt(dictionaryPromptText_, prior, chunkLanguage_);
    request.storeHistory = false;
    request.backendUrl = ctx.backendUrl;
    request.authToken = ctx.authToken;
    request.transcriptionModel = ctx.transcriptionModel;

    QPointer<DictationEngine> self(this);
    const TranscriptionOutcome outcome = co_await services_.transcribe(std::move(request));
    // nullopt here and on failure leaves that chunk out of the stitched text; only the failure
    // case counts it.
    if (!self)
        co_return std::nullopt;
    if (!outcome) {
        ++chunksFailed_;
        // index is zero-based, so the first chunk is logged as #1; the error is cut to 100
        // characters.
        Q_EMIT diagnostic(QStringLiteral("chunk #%1 FAILED: %2").arg(index + 1).arg(outcome.error().left(100)));
        co_return std::nullopt;
    }
    chunkInfos_.push_back({outcome->privacyReceipt, outcome->stageTimings,
                           outcome->provider.value_or(QStringLiteral("unknown")), outcome->warnings});
    if (chunkLanguage_ == QLatin1StringView("auto")) {
        if (auto settled = settleChunkLanguage(outcome->detectedLanguage, outcome->text, services_.inputLanguages))
            chunkLanguage_ = *settled;
    }
    co_return outcome->text;
}

void DictationEngine::stop(const DictationStopContext &context)
{
    // Streamed mode is recognised by capture_ and stitcher_ both existing; with neither a capture
    // nor a running recorder, stop does nothing.
    if (capture_ && stitcher_) {
        stopStreamed(context);
        return;
    }
    if (recorder_ && recorder_->isRecording()) {
        noteStopTime();
        Q_EMIT recordingStopped();
        // Let the input hand over what it still holds before the file closes,
        // so the last word is in the recording.
        if (stream_)
            stream_->stopTracks();
        // The recorder answers through its stop handler, finishWhole, and not through a return
        // value.
        recorder_->stop();
    }
}

void DictationEngine::noteStopTime()
{
    // Only the first stop is timed; runStart clears stopTime_ for the next recording.
    if (!stopTime_)
        stopTime_ = services_.clock();
}

void DictationEngine::stopStreamed(const DictationStopContext &context)
{
    noteStopTime();
    Q_EMIT recordingStopped();
    Q_EMIT statusChanged(QStringLiteral("Finishing transcription…"));
    // The input's last samples, then the capture's last short chunk, go to
    // the stitcher before it stops taking chunks.
    if (stream_)
        stream_->stopTracks();
    if (capture_)
        capture_->stop();
    // The stitcher is moved out before releaseAllCapture, so it is not scheduled for deletion and
    // finishStreamed owns it until finalize completes.
    std::unique_ptr<ChunkStitcher> stitcher = std::move(stitcher_);
    releaseAllCapture();
    // The returned task is not awaited; the coroutine continues on its own as the chunks finish.
    finishStreamed(std::move(stitcher), context);
}

QCoro::Task<> DictationEngine::finishStreamed(std::unique_ptr<ChunkStitcher> stitcher, DictationStopContext context)
{
    QPointer<DictationEngine> self(this);
    const QString text = co_await stitcher->finalize();
    if (!self)
        co_return;
    // Taking the details by exchange leaves the engine's lists empty for a later recording.
    const std::vector<ChunkInfo> infos = std::exchange(chunkInfos_, {});
    const int failed = std::exchange(chunksFailed_, 0);
    const QString note = failed > 0 ? failureNote(failed) : QString();

    // A blank stitched text ends the dictation with noResult; the status says "no speech" unless
    // chunks failed, in which case it carries the failure note.
    if (text.trimmed().isEmpty()) {
        Q_EMIT partialText(text);
        Q_EMIT statusChanged(
            note.isEmpty()
                ? i18n::englishText(QStringLiteral("error.reason.no_speech"))
                : i18n::fillTemplate(i18n::englishText(QStringLiteral("error.reason.transcription_failed_detail")),
                                     QStringLiteral("{detail}"), note));
        Q_EMIT noResult();
        announceRecordingEnded();
        co_return;
    }
    // Every chunk except the last is reported here; the last one's receipt, timings, provider and
    // warnings go into the result below. With 3 chunks, infos[0] and infos[1] are signalled and
    // infos[2] fills the result.
    for (std::size_t i = 0; i + 1 < infos.size(); ++i)
        Q_EMIT chunkTranscribed(infos[i].receipt, infos[i].provider);

    QString finalText = text;
    QString translationWarning;
    // Translation runs only in "translate" mode with a non-blank output language and a translate
    // function. A failed request or an empty answer keeps the untranslated text and adds a
    // warning.
    if (context.mode == QLatin1StringView("translate") && !context.outputLanguage.trimmed().isEmpty() &&
        context.translate) {
        const TranslateOutcome translated = co_await context.translate(text, context.outputLanguage);
        if (!self)
            co_return;
        if (!translated) {
            translationWarning =
                i18n::fillTemplate(i18n::englishText(QStringLiteral("status.translation_failed_detail")),
                                   QStringLiteral("{detail}"), translated.error());
        } else if (!*translated) {
            translationWarning = i18n::englishText(QStringLiteral("status.translation_unavailable"));
        } else {
            finalText = **translated;
        }
    }

    DictationResult result;
    result.text = finalText;
    result.copied = false;
    if (!infos.empty()) {
        const ChunkInfo &last = infos.back();
        result.warnings = last.warnings;
        result.privacyReceipt = last.receipt;
        result.stageTimings = last.timings;
        result.provider = last.provider;
    }
    if (!translationWarning.isEmpty())
        result.warnings << translationWarning;
    if (!note.isEmpty())
        result.warnings << note;
    // For example, with stop noted at 10000 and the clock at 11250 now, endToEndMs is 1250.
    if (stopTime_)
        result.endToEndMs = services_.clock() - *stopTime_;
    Q_EMIT resultReady(result);
    // A resultReady handler may destroy the engine, so it is checked again before touching
    // members.
    if (!self)
        co_return;
    announceRecordingEnded();
}

void DictationEngine::finishWhole(const QByteArray &data, const QString &mimeType, const QString &error)
{
    // stopTime_ unset means the recording ended without stop(), so the stop is timed and announced
    // here.
    if (!stopTime_) {
        noteStopTime();
        Q_EMIT recordingStopped();
    }
    const std::optional<DictationStartContext> context = activeContext_;
    // Release is deferred by releaseLater, because this method runs inside the recorder's stop
    // handler.
    releaseAllCapture();
    Q_EMIT statusChanged(QStringLiteral("Transcribing..."));

    if (!error.isEmpty() || !context) {
        Q_EMIT failed(error.isEmpty() ? QStringLiteral("the recording was lost") : error,
                      QStringLiteral("transcription"));
        announceRecordingEnded();
        return;
    }
    const AudioBlob blob{data, mimeType.isEmpty() ? QStringLiteral("audio/webm") : mimeType};
    // Audio under 2048 bytes is reported as too short, and nothing is kept for a retry.
    if (blob.data.size() < kMinimumUpload) {
        lastCapture_.reset();
        Q_EMIT statusChanged(kTooShort);
        Q_EMIT noResult();
        announceRecordingEnded();
        return;
    }
    // The capture is kept before the upload, so a failed upload can be retried.
    lastCapture_ = LastCapture{blob, *context};
    uploadWhole(blob, *context);
}

QCoro::Task<> DictationEngine::uploadWhole(AudioBlob blob, DictationStartContext context)
{
    QPointer<DictationEngine> self(this);
    const std::expected<void, QString> delivered = co_await transcribeAndDeliver(std::move(blob), std::move(context));
    if (!self)
        co_return;
    if (delivered)
        lastCapture_.reset();
    else
        Q_EMIT failed(delivered.error(), QStringLiteral("transcription"));  // the capture stays for a retry
    announceRecordingEnded();
}

QCoro::Task<std::expected<void, QString>> DictationEngine::transcribeAndDeliver(AudioBlob blob,
                                                                                DictationStartContext context)
{
    TranscriptionRequest request;
    request.blob = std::move(blob);
    request.mode = context.mode;
    request.inputLanguage = context.inputLanguage;
    request.targetLanguage = context.outputLanguage;
    // The service copies only for the "clipboard" behaviour with autoCopy on; the result's copied
    // flag then lets the delivery plan skip its own copy.
    request.copyToClipboard = context.autoCopy && context.pasteBehavior == QLatin1StringView("clipboard");
    request.backendUrl = context.backendUrl;
    request.authToken = context.authToken;
    request.customDictionary =
        services_.dictionaryPrompt ? services_.dictionaryPrompt(context.dictionaryTerms) : QString();
    request.transcriptionModel = context.transcriptionModel;
    request.storeHistory = context.storeHistory;

    QPointer<DictationEngine> self(this);
    const TranscriptionOutcome outcome = co_await services_.transcribe(std::move(request));
    if (!self)
        co_return {};  // nobody is left to tell
    if (!outcome)
        co_return std::unexpected(outcome.error());
    DictationResult result;
    result.text = outcome->text;
    result.copied = outcome->copied;
    result.warnings = outcome->warnings;
    result.privacyReceipt = outcome->privacyReceipt;
    result.stageTimings = outcome->stageTimings;
    result.provider = outcome->provider;
    if (stopTime_)
        result.endToEndMs = services_.clock() - *stopTime_;
    Q_EMIT resultReady(result);
    co_return {};
}

QCoro::Task<bool> DictationEngine::retryLastCapture()
{
    if (!lastCapture_)
        co_return false;
    Q_EMIT statusChanged(QStringLiteral("Transcribing..."));
    // A copy is taken before awaiting, because a new start() clears lastCapture_ meanwhile.
    const LastCapture kept = *lastCapture_;
    QPointer<DictationEngine> self(this);
    const std::expected<void, QString> delivered = co_await transcribeAndDeliver(kept.blob, kept.context);
    if (!self)
        co_return false;
    // A failure leaves lastCapture_ in place for another retry; unlike uploadWhole, no
    // recordingEnded is emitted.
    if (!delivered) {
        Q_EMIT failed(delivered.error(), QStringLiteral("transcription"));
        co_return false;
    }
    lastCapture_.reset();
    co_return true;
}

void DictationEngine::releaseAllCapture()
{
    // Detector and capture are stopped and the tracks closed immediately; only the deletion waits
    // for the event loop.
    if (detector_)
        detector_->stop();
    if (capture_)
        capture_->stop();
    if (stream_)
        stream_->stopTracks();
    releaseLater(detector_);
    releaseLater(capture_);
    releaseLater(recorder_);
    releaseLater(stitcher_);
    releaseLater(stream_);
}

void DictationEngine::stopAllCapture()
{
    // Detaching the handler and cancelling the stitcher before release means neither a recorder
    // result nor a stitched text follows.
    if (recorder_)
        recorder_->detachStopHandler();
    if (stitcher_)
        stitcher_->cancel();
    releaseAllCapture();
}

HotkeyAction hotkeyAction(const QString &behavior, const QString &payload, bool recordingActive, bool startInFlight)
{
    const bool pressed = payload == QLatin1StringView("pressed");
    const bool released = payload == QLatin1StringView("released");
    // In hold mode a press starts and a release stops. A release during startup arms the pending
    // stop, which start() applies once recording begins.
    if (behavior == QLatin1StringView("hold")) {
        if (pressed)
            return recordingActive ? HotkeyAction::None : HotkeyAction::Start;
        if (released) {
            if (recordingActive)
                return HotkeyAction::Stop;
            return startInFlight ? HotkeyAction::ArmPendingHoldStop : HotkeyAction::None;
        }
        return HotkeyAction::None;
    }
    // Every other behaviour toggles on press and ignores release: pressing while recording stops,
    // pressing while idle starts.
    if (pressed)
        return recordingActive ? HotkeyAction::Stop : HotkeyAction::Start;
    return HotkeyAction::None;
}

}  // namespace orvik::ui
