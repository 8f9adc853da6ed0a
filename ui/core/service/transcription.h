#pragma once
// One transcription as the user interface sees it: the request the
// dictation controller builds, the result it gets back, and the hand-over
// to the native upload command.

#include "bridge/bridge.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace orvik::ui {

struct AudioBlob {
    QByteArray data;
    QString mimeType;
};

struct TranscriptionRequest {
    AudioBlob blob;
    QString mode;
    QString inputLanguage;
    QString targetLanguage;
    bool copyToClipboard = false;
    QString backendUrl;
    QString authToken;
    QString customDictionary;
    QString transcriptionModel;
    bool storeHistory = false;
};

struct StageTimings {
    double sttMs = 0;
    double meteringMs = 0;
    double postPassMs = 0;
    double historyMs = 0;
    double totalMs = 0;
};

struct TranscriptionResult {
    QString text;
    bool copied = false;
    QStringList warnings;
    std::optional<QJsonObject> privacyReceipt;
    std::optional<StageTimings> stageTimings;
    std::optional<QString> provider;
    std::optional<QString> detectedLanguage;
};

using TranscriptionOutcome = std::expected<TranscriptionResult, QString>;

// Stage timings from the service's `timings` object: each stage 0 unless a
// finite number; nothing when `timings` is not an object.
std::optional<StageTimings> stageTimingsFromJson(const QJsonValue &timings);

// The native command's TranscriptionResponse as a result.
TranscriptionResult transcriptionResultFromJson(const QJsonObject &response);

// The arguments of transcribe_microphone_audio for a request.
QJsonObject transcriptionCommandArgs(const TranscriptionRequest &request);

// Uploads through the native layer: the result, or the command's error text.
QCoro::Task<TranscriptionOutcome> sendNativeTranscription(bridge::Bridge &bridge, TranscriptionRequest request);

}  // namespace orvik::ui
