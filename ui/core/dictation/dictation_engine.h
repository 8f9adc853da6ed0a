#pragma once
// The dictation controller: turns start and stop requests into a recording,
// an upload and a delivered result, and keeps the tray and the recording
// indicator in step. Everything runs on the main window's event loop.

#include "ui/core/audio/audio_stream.h"
#include "ui/core/audio/silence_detector.h"
#include "ui/core/service/transcription.h"

#include <QObject>
#include <QPointer>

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

using ResultHandler = std::function<void(const DictationResult &)>;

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
    ResultHandler onResult;
};

// The outcome of a rewrite with preset "translate": the translated text, or
// nothing when the service answered without success; the error is the
// request's own failure text.
using TranslateOutcome = std::expected<std::optional<QString>, QString>;
using Translate =
    std::function<void(const QString &text, const QString &targetLanguage, std::function<void(TranslateOutcome)>)>;

struct DictationStopContext {
    QString mode;
    QString outputLanguage;
    Translate translate;
    ResultHandler onResult;
};

// What the main window does for the engine.
class DictationHost {
public:
    virtual ~DictationHost() = default;
    virtual bool hasNativeLayer() const = 0;
    virtual void runCommand(const QString &name, const QJsonObject &args) = 0;  // failures ignored
    virtual void setStatus(const QString &text) = 0;
    virtual void appendDiagnostic(const QString &line) = 0;
    virtual void onNoResult() = 0;
    virtual void onError(const QString &error, const QString &kind) = 0;  // "microphone" | "transcription"
    virtual void onPartial(const QString &text) = 0;
    virtual void onMicrophonePermission(const QString &state) = 0;  // "granted" | "denied"
    virtual void resetTranscriptForNewSession() = 0;
    virtual void onRecordingStarted(qint64 wallClockMs) = 0;
    virtual void markRecordingStopped() = 0;
    virtual void onRecordingEnded() = 0;
    virtual void recordChunkTiming(const std::optional<QJsonObject> &receipt, const QString &provider) = 0;
    virtual bool isRecordingActive() const = 0;
    virtual void requestStop() = 0;
    virtual bool streamingTranscription() const = 0;
    virtual QString hotkeyBehavior() const = 0;
    virtual QString silenceSensitivity() const = 0;
};

// Where the engine gets its audio, uploads and rules from; tests replace
// each of them.
struct DictationServices {
    std::function<std::expected<std::unique_ptr<AudioStream>, QString>()> openMicrophone;
    std::function<void(const TranscriptionRequest &, TranscriptionCallback)> transcribe;
    std::function<QString(const QStringList &terms)> dictionaryPrompt;
    QStringList inputLanguages;  // languages a detected name may settle
    MonotonicClock clock = steadyClock();
    SilenceDetectorOptions detectorOptions;
};

class DictationEngine : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMinimumUpload = 2048;

    DictationEngine(DictationHost &host, DictationServices services, QObject *parent = nullptr);
    ~DictationEngine() override;

    void start(const DictationStartContext &context);
    void stop(const DictationStopContext &context);

    bool canRetryLastCapture() const { return lastCapture_.has_value(); }
    // Calls `done` with true when the kept audio was transcribed and delivered.
    void retryLastCapture(std::function<void(bool)> done);

    void stopAllCapture();
    bool isStartInFlight() const { return startInFlight_; }
    void armPendingHoldStop() { pendingHoldStop_ = true; }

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
    void startDetector(bool streamed);
    void transcribeChunk(const QByteArray &wav, const QString &prior, int index,
                         std::function<void(std::optional<QString>)> done);
    void stopStreamed(const DictationStopContext &context);
    void finishWhole(const QByteArray &data, const QString &mimeType, const QString &error);
    void transcribeAndDeliver(const AudioBlob &blob, const DictationStartContext &context,
                              std::function<void(std::expected<void, QString>)> done);
    void finishStreamed(const QString &text, const DictationStopContext &context);
    void noteStopTime();
    void releaseAllCapture();

    DictationHost &host_;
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
    bool startInFlight_ = false;
    bool pendingHoldStop_ = false;
};

// What a dictation hotkey event means for the controller.
enum class HotkeyAction { None, Start, Stop, ArmPendingHoldStop };
HotkeyAction hotkeyAction(const QString &behavior, const QString &payload, bool recordingActive, bool startInFlight);

}  // namespace orvik::ui
