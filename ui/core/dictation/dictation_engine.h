#pragma once
// The dictation controller: turns start and stop requests into a recording,
// an upload and a result, and announces every step through its signals so
// that its owner keeps the card, the tray and the recording indicator in
// step. Everything runs on the main window's event loop.

#include "ui/core/audio/audio_stream.h"
#include "ui/core/audio/silence_detector.h"
#include "ui/core/service/transcription.h"

#include <QCoroTask>
#include <QObject>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace orvik::ui {

class ChunkStitcher;
class CompressedRecorder;
class PcmChunkCapture;

struct DictationResult {
    QString text;
    bool copied = false;
    QStringList warnings;
    std::optional<QJsonObject> privacyReceipt;
    std::optional<StageTimings> stageTimings;
    std::optional<qint64> endToEndMs;
    std::optional<QString> provider;
};

struct DictationStartContext {
    std::function<std::optional<QString>()> readinessGate;  // a blocking text, or nothing
    QStringList dictionaryTerms;
    QString inputLanguage;
    QString outputLanguage;
    QString backendUrl;
    QString authToken;
    QString transcriptionModel;
    QString mode;
    bool autoCopy = true;
    QString pasteBehavior;
    bool storeHistory = false;
    // How the recording runs, fixed when it starts.
    bool streaming = false;      // chunks transcribed while speaking
    QString hotkeyBehavior;      // "auto_stop" stops after a silence
    QString silenceSensitivity;  // "short", "medium" or "long"
};

// The outcome of a rewrite with preset "translate": the translated text, or
// nothing when the service answered without success; the error is the
// request's own failure text.
using TranslateOutcome = std::expected<std::optional<QString>, QString>;
using Translate = std::function<QCoro::Task<TranslateOutcome>(QString text, QString targetLanguage)>;

struct DictationStopContext {
    QString mode;
    QString outputLanguage;
    Translate translate;
};

// Where the engine gets its audio, uploads and rules from; tests replace
// each of them.
struct DictationServices {
    std::function<std::expected<std::unique_ptr<AudioStream>, QString>()> openMicrophone;
    std::function<QCoro::Task<TranscriptionOutcome>(TranscriptionRequest)> transcribe;
    std::function<QString(const QStringList &terms)> dictionaryPrompt;
    QStringList inputLanguages;  // languages a detected name may settle
    MonotonicClock clock = steadyClock();
    SilenceDetectorOptions detectorOptions;
};

class DictationEngine : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMinimumUpload = 2048;

    explicit DictationEngine(DictationServices services, QObject *parent = nullptr);
    ~DictationEngine() override;

    void start(const DictationStartContext &context);
    void stop(const DictationStopContext &context);

    // From recordingStarted until recordingEnded.
    bool isRecordingActive() const { return recordingActive_; }
    bool canRetryLastCapture() const { return lastCapture_.has_value(); }
    // Transcribes and delivers the kept audio again; true when it was.
    QCoro::Task<bool> retryLastCapture();

    void stopAllCapture();
    bool isStartInFlight() const { return startInFlight_; }
    void armPendingHoldStop() { pendingHoldStop_ = true; }

Q_SIGNALS:
    // What the main window shows about the dictation; the card classifies it.
    void statusChanged(const QString &text);
    void diagnostic(const QString &line);
    void microphonePermission(const QString &state);  // "granted" | "denied"
    // A recording is about to start: the card puts the last transcript aside.
    void transcriptReset();
    void recordingStarted(qint64 wallClockMs);
    void partialText(const QString &text);
    // The recording should end (silence, or a hold released while it
    // started): the owner calls stop() with its stop context.
    void stopRequested();
    // The user stopped: the input closes and transcription follows.
    void recordingStopped();
    // When a streamed dictation ends, once for each chunk but the last.
    void chunkTranscribed(const std::optional<QJsonObject> &receipt, const QString &provider);
    void resultReady(const orvik::ui::DictationResult &result);
    void noResult();
    void failed(const QString &error, const QString &kind);  // kind: "microphone" | "transcription"
    // The recording and everything it started are over.
    void recordingEnded();

private:
    struct ChunkInfo {
        std::optional<QJsonObject> receipt;
        std::optional<StageTimings> timings;
        QString provider;
        QStringList warnings;
    };
    struct LastCapture {
        AudioBlob blob;
        DictationStartContext context;
    };

    void runStart(const DictationStartContext &context);
    bool startStreamed(const DictationStartContext &context);
    void startWhole(const DictationStartContext &context);
    void startDetector(bool streamed, const QString &sensitivity);
    void announceRecordingStarted();
    void announceRecordingEnded();
    QCoro::Task<std::optional<QString>> transcribeChunk(QByteArray wav, QString prior, int index);
    void stopStreamed(const DictationStopContext &context);
    QCoro::Task<> finishStreamed(std::unique_ptr<ChunkStitcher> stitcher, DictationStopContext context);
    void finishWhole(const QByteArray &data, const QString &mimeType, const QString &error);
    QCoro::Task<> uploadWhole(AudioBlob blob, DictationStartContext context);
    QCoro::Task<std::expected<void, QString>> transcribeAndDeliver(AudioBlob blob, DictationStartContext context);
    void noteStopTime();
    void releaseAllCapture();

    DictationServices services_;

    std::unique_ptr<AudioStream> stream_;
    std::unique_ptr<CompressedRecorder> recorder_;
    std::unique_ptr<PcmChunkCapture> capture_;
    std::unique_ptr<SilenceDetector> detector_;
    std::unique_ptr<ChunkStitcher> stitcher_;

    std::optional<DictationStartContext> activeContext_;
    QString dictionaryPromptText_;
    QString chunkLanguage_;
    int chunksSent_ = 0;
    int chunksFailed_ = 0;
    std::vector<ChunkInfo> chunkInfos_;
    std::optional<LastCapture> lastCapture_;
    std::optional<qint64> stopTime_;
    bool recordingActive_ = false;
    bool startInFlight_ = false;
    bool pendingHoldStop_ = false;
};

// What a dictation hotkey event means for the controller.
enum class HotkeyAction { None, Start, Stop, ArmPendingHoldStop };
HotkeyAction hotkeyAction(const QString &behavior, const QString &payload, bool recordingActive, bool startInFlight);

}  // namespace orvik::ui
