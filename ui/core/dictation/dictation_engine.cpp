#include "ui/core/dictation/dictation_engine.h"

#include "ui/core/audio/compressed_recorder.h"
#include "ui/core/audio/pcm_chunk_capture.h"
#include "ui/core/dictation/chunk_language.h"
#include "ui/core/dictation/chunk_stitcher.h"

#include <QDateTime>
#include <QTimer>

namespace orvik::ui {
namespace {

const QString kTooShort = QStringLiteral("Recording was too short — start, speak, then stop.");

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
    QTimer::singleShot(0, [raw] { delete raw; });
}

}  // namespace

DictationEngine::DictationEngine(DictationHost &host, DictationServices services, QObject *parent)
    : QObject(parent), host_(host), services_(std::move(services))
{
}

DictationEngine::~DictationEngine()
{
    if (recorder_)
        recorder_->detachStopHandler();
    if (stitcher_)
        stitcher_->cancel();
    detector_.reset();
    capture_.reset();
    recorder_.reset();
    if (stream_)
        stream_->stopTracks();
}

void DictationEngine::start(const DictationStartContext &context)
{
    if (startInFlight_ || host_.isRecordingActive())
        return;
    startInFlight_ = true;
    pendingHoldStop_ = false;
    runStart(context);
    startInFlight_ = false;
    if (std::exchange(pendingHoldStop_, false) && host_.isRecordingActive())
        host_.requestStop();
}

void DictationEngine::runStart(const DictationStartContext &context)
{
    if (context.readinessGate) {
        if (const auto blocked = context.readinessGate()) {
            host_.setStatus(*blocked);
            return;
        }
    }
    if (recorder_ || stream_ || capture_) {
        // Leftovers of an earlier recording upload nothing.
        if (recorder_)
            recorder_->detachStopHandler();
        if (stitcher_)
            stitcher_->cancel();
        releaseAllCapture();
    }

    host_.setStatus(QStringLiteral("Requesting microphone permission..."));
    auto opened = services_.openMicrophone();
    if (!opened) {
        host_.onMicrophonePermission(QStringLiteral("denied"));
        host_.onError(opened.error(), QStringLiteral("microphone"));
        return;
    }
    host_.onMicrophonePermission(QStringLiteral("granted"));
    stream_ = std::move(*opened);
    host_.resetTranscriptForNewSession();
    lastCapture_.reset();
    stopTime_.reset();
    activeContext_ = context;

    if (host_.streamingTranscription()) {
        if (startStreamed(context))
            return;
        if (stitcher_)
            stitcher_->cancel();
        releaseLater(stitcher_);
        host_.appendDiagnostic(
            QStringLiteral("streaming capture failed to start — falling back to the non-streaming recorder"));
    }
    startWhole(context);
}

void DictationEngine::startWhole(const DictationStartContext &)
{
    recorder_ = std::make_unique<CompressedRecorder>(*stream_);
    if (host_.hotkeyBehavior() == QLatin1StringView("auto_stop"))
        startDetector(false);
    recorder_->setStopHandler(
        [this](const QByteArray &data, const QString &mime, const QString &error) { finishWhole(data, mime, error); });
    if (auto started = recorder_->start(); !started) {
        const QString error = started.error();
        releaseAllCapture();
        host_.onError(error, QStringLiteral("microphone"));
        return;
    }
    host_.onRecordingStarted(QDateTime::currentMSecsSinceEpoch());
    host_.setStatus(QStringLiteral("Recording... speak now"));
}

void DictationEngine::startDetector(bool streamed)
{
    if (!stream_)
        return;
    QPointer<DictationEngine> self(this);
    auto detector = std::make_unique<SilenceDetector>(
        *stream_,
        [self, streamed] {
            if (!self || !self->host_.isRecordingActive())
                return;
            if (streamed && self->detector_) {
                self->host_.appendDiagnostic(QStringLiteral("silence detected level=%1dB threshold=%2dB ticks=%3")
                                                 .arg(self->detector_->currentLevelDb(), 0, 'f', 1)
                                                 .arg(self->detector_->currentThresholdDb(), 0, 'f', 1)
                                                 .arg(self->detector_->sampleCount()));
            }
            self->host_.requestStop();
        },
        silenceMsForSensitivity(host_.silenceSensitivity()), services_.detectorOptions);
    detector->start();
    detector_ = std::move(detector);
}

bool DictationEngine::startStreamed(const DictationStartContext &context)
{
    dictionaryPromptText_ =
        services_.dictionaryPrompt ? services_.dictionaryPrompt(context.dictionaryTerms) : QString();
    chunksSent_ = 0;
    chunksFailed_ = 0;
    chunkInfos_.clear();
    host_.appendDiagnostic(QStringLiteral("startRecording streaming=on hotkey=%1 model=%2")
                               .arg(host_.hotkeyBehavior(), context.transcriptionModel));
    chunkLanguage_ = context.inputLanguage.isEmpty() || context.inputLanguage == QLatin1StringView("auto")
                         ? QStringLiteral("auto")
                         : context.inputLanguage;

    QPointer<DictationEngine> self(this);
    stitcher_ = std::make_unique<ChunkStitcher>(
        ChunkStitcher::Mode::Append,
        [self](const QByteArray &wav, const QString &prior, int index, ChunkStitcher::Done done) {
            if (!self) {
                done(std::nullopt);
                return;
            }
            self->transcribeChunk(wav, prior, index, std::move(done));
        },
        [self](const QString &text) {
            if (self)
                self->host_.onPartial(text);
        });

    capture_ = std::make_unique<PcmChunkCapture>(
        *stream_,
        [self](const QByteArray &wav, int) {
            if (!self || !self->stitcher_)
                return;
            ++self->chunksSent_;
            self->host_.appendDiagnostic(QStringLiteral("chunk #%1 sent — %2 KB WAV")
                                             .arg(self->chunksSent_)
                                             .arg(wav.size() / 1024.0, 0, 'f', 1));
            self->stitcher_->add(wav);
        },
        [self](const QString &error) {
            if (self)
                self->host_.onError(error, QStringLiteral("microphone"));
        });
    if (!capture_->start()) {
        capture_.reset();
        return false;
    }
    if (host_.hotkeyBehavior() == QLatin1StringView("auto_stop"))
        startDetector(true);
    host_.onRecordingStarted(QDateTime::currentMSecsSinceEpoch());
    host_.setStatus(QStringLiteral("Streaming… speak now"));
    return true;
}

void DictationEngine::transcribeChunk(const QByteArray &wav, const QString &prior, int index,
                                      std::function<void(std::optional<QString>)> done)
{
    if (wav.size() < kMinimumUpload || !activeContext_) {
        done(QString());
        return;
    }
    const DictationStartContext &ctx = *activeContext_;
    TranscriptionRequest request;
    request.blob = {wav, QStringLiteral("audio/wav")};
    request.mode = QStringLiteral("transcribe_only");
    request.inputLanguage = chunkLanguage_;
    request.targetLanguage = ctx.outputLanguage;
    request.copyToClipboard = false;
    request.customDictionary = chunkPrompt(dictionaryPromptText_, prior, chunkLanguage_);
    request.storeHistory = false;
    request.backendUrl = ctx.backendUrl;
    request.authToken = ctx.authToken;
    request.transcriptionModel = ctx.transcriptionModel;

    QPointer<DictationEngine> self(this);
    services_.transcribe(request, [self, index, done = std::move(done)](TranscriptionOutcome outcome) {
        if (!self) {
            done(std::nullopt);
            return;
        }
        if (!outcome) {
            ++self->chunksFailed_;
            self->host_.appendDiagnostic(
                QStringLiteral("chunk #%1 FAILED: %2").arg(index + 1).arg(outcome.error().left(100)));
            done(std::nullopt);
            return;
        }
        self->chunkInfos_.push_back({outcome->privacyReceipt, outcome->stageTimings,
                                     outcome->provider.value_or(QStringLiteral("unknown")), outcome->warnings});
        if (self->chunkLanguage_ == QLatin1StringView("auto")) {
            if (auto settled =
                    settleChunkLanguage(outcome->detectedLanguage, outcome->text, self->services_.inputLanguages))
                self->chunkLanguage_ = *settled;
        }
        done(outcome->text);
    });
}

void DictationEngine::stop(const DictationStopContext &context)
{
    if (capture_ && stitcher_) {
        stopStreamed(context);
        return;
    }
    if (recorder_ && recorder_->isRecording()) {
        noteStopTime();
        host_.markRecordingStopped();
        // Let the input hand over what it still holds before the file closes,
        // so the last word is in the recording.
        if (stream_)
            stream_->stopTracks();
        recorder_->stop();
    }
}

void DictationEngine::noteStopTime()
{
    if (!stopTime_)
        stopTime_ = services_.clock();
}

void DictationEngine::stopStreamed(const DictationStopContext &context)
{
    noteStopTime();
    host_.markRecordingStopped();
    host_.setStatus(QStringLiteral("Finishing transcription…"));
    // The input's last samples, then the capture's last short chunk, go to
    // the stitcher before it stops taking chunks.
    if (stream_)
        stream_->stopTracks();
    if (capture_)
        capture_->stop();
    std::shared_ptr<ChunkStitcher> stitcher(stitcher_.release());
    releaseAllCapture();
    QPointer<DictationEngine> self(this);
    stitcher->finalize([self, stitcher, context](const QString &text) {
        if (self)
            self->finishStreamed(text, context);
    });
}

void DictationEngine::finishStreamed(const QString &text, const DictationStopContext &context)
{
    const std::vector<ChunkInfo> infos = std::exchange(chunkInfos_, {});
    const int failed = std::exchange(chunksFailed_, 0);
    const QString note = failed > 0 ? failureNote(failed) : QString();

    if (text.trimmed().isEmpty()) {
        host_.onPartial(text);
        host_.setStatus(note.isEmpty() ? QStringLiteral("No speech detected.")
                                       : QStringLiteral("Transcription failed: ") + note);
        host_.onNoResult();
        host_.onRecordingEnded();
        return;
    }
    for (std::size_t i = 0; i + 1 < infos.size(); ++i)
        host_.recordChunkTiming(infos[i].receipt, infos[i].provider);

    QPointer<DictationEngine> self(this);
    auto deliver = [self, infos, note, context](const QString &finalText, const QString &translationWarning) {
        if (!self)
            return;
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
        if (self->stopTime_)
            result.endToEndMs = self->services_.clock() - *self->stopTime_;
        if (context.onResult)
            context.onResult(result);
        self->host_.onRecordingEnded();
    };

    if (context.mode == QLatin1StringView("translate") && !context.outputLanguage.trimmed().isEmpty() &&
        context.translate) {
        context.translate(text, context.outputLanguage, [text, deliver](TranslateOutcome outcome) {
            if (!outcome) {
                deliver(text, QStringLiteral("Couldn't translate the streamed transcript (%1); showing the verbatim "
                                             "transcription.")
                                  .arg(outcome.error()));
            } else if (!*outcome) {
                deliver(text, QStringLiteral("Couldn't translate the streamed transcript (translation isn't "
                                             "available on the backend right now); showing the verbatim "
                                             "transcription."));
            } else {
                deliver(**outcome, QString());
            }
        });
        return;
    }
    deliver(text, QString());
}

void DictationEngine::finishWhole(const QByteArray &data, const QString &mimeType, const QString &error)
{
    if (!stopTime_) {
        noteStopTime();
        host_.markRecordingStopped();
    }
    const std::optional<DictationStartContext> context = activeContext_;
    releaseAllCapture();
    host_.setStatus(QStringLiteral("Transcribing..."));

    if (!error.isEmpty() || !context) {
        host_.onError(error.isEmpty() ? QStringLiteral("the recording was lost") : error,
                      QStringLiteral("transcription"));
        host_.onRecordingEnded();
        return;
    }
    const AudioBlob blob{data, mimeType.isEmpty() ? QStringLiteral("audio/webm") : mimeType};
    if (blob.data.size() < kMinimumUpload) {
        lastCapture_.reset();
        host_.setStatus(kTooShort);
        host_.onNoResult();
        host_.onRecordingEnded();
        return;
    }
    lastCapture_ = LastCapture{blob, *context};
    QPointer<DictationEngine> self(this);
    transcribeAndDeliver(blob, *context, [self](std::expected<void, QString> outcome) {
        if (!self)
            return;
        if (outcome)
            self->lastCapture_.reset();
        else
            self->host_.onError(outcome.error(), QStringLiteral("transcription"));  // the capture stays for a retry
        self->host_.onRecordingEnded();
    });
}

void DictationEngine::transcribeAndDeliver(const AudioBlob &blob, const DictationStartContext &context,
                                           std::function<void(std::expected<void, QString>)> done)
{
    TranscriptionRequest request;
    request.blob = blob;
    request.mode = context.mode;
    request.inputLanguage = context.inputLanguage;
    request.targetLanguage = context.outputLanguage;
    request.copyToClipboard = context.autoCopy && context.pasteBehavior == QLatin1StringView("clipboard");
    request.backendUrl = context.backendUrl;
    request.authToken = context.authToken;
    request.customDictionary =
        services_.dictionaryPrompt ? services_.dictionaryPrompt(context.dictionaryTerms) : QString();
    request.transcriptionModel = context.transcriptionModel;
    request.storeHistory = context.storeHistory;

    QPointer<DictationEngine> self(this);
    services_.transcribe(request, [self, context, done = std::move(done)](TranscriptionOutcome outcome) {
        if (!self)
            return;
        if (!outcome) {
            done(std::unexpected(outcome.error()));
            return;
        }
        DictationResult result;
        result.text = outcome->text;
        result.copied = outcome->copied;
        result.warnings = outcome->warnings;
        result.privacyReceipt = outcome->privacyReceipt;
        result.stageTimings = outcome->stageTimings;
        result.provider = outcome->provider;
        if (self->stopTime_)
            result.endToEndMs = self->services_.clock() - *self->stopTime_;
        if (context.onResult)
            context.onResult(result);
        done({});
    });
}

void DictationEngine::retryLastCapture(std::function<void(bool)> done)
{
    if (!lastCapture_) {
        done(false);
        return;
    }
    host_.setStatus(QStringLiteral("Transcribing..."));
    const LastCapture kept = *lastCapture_;
    QPointer<DictationEngine> self(this);
    transcribeAndDeliver(kept.blob, kept.context, [self, done](std::expected<void, QString> outcome) {
        if (!self)
            return;
        if (!outcome) {
            self->host_.onError(outcome.error(), QStringLiteral("transcription"));
            done(false);
            return;
        }
        self->lastCapture_.reset();
        done(true);
    });
}

void DictationEngine::releaseAllCapture()
{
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
    if (pressed)
        return recordingActive ? HotkeyAction::Stop : HotkeyAction::Start;
    return HotkeyAction::None;
}

}  // namespace orvik::ui
