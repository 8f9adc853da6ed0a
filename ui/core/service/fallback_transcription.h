#pragma once
// Transcription straight from the user interface to the service, used only
// when there is no native layer to upload through.

#include "ui/core/service/transcription.h"
#include "ui/i18n/translator.h"

#include <QCoroTask>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace orvik::ui {

// Writes text to the clipboard; false when it could not.
using ClipboardWriter = std::function<bool(const QString &text)>;

inline constexpr char kFallbackWarning[] =
    "The native bridge was not detected, so Orvik used the direct service fetch fallback for this dictation.";

// The whole upload and answer are abandoned after this long, however slowly
// they trickle.
inline constexpr std::chrono::milliseconds kFallbackUploadLimit{120'000};

// Validates the request, posts it to /api/desktop/transcribe and reads the
// answer; copies the text itself when asked to.
QCoro::Task<TranscriptionOutcome> sendFallbackTranscription(QNetworkAccessManager &network,
                                                            TranscriptionRequest request, ClipboardWriter clipboard,
                                                            i18n::Translator texts,
                                                            std::chrono::milliseconds limit = kFallbackUploadLimit);

// Through the native layer when there is one (`bridge` not null), else the
// fallback client.
QCoro::Task<TranscriptionOutcome> sendTranscription(bridge::Bridge *bridge, QNetworkAccessManager &network,
                                                    TranscriptionRequest request, ClipboardWriter clipboard,
                                                    i18n::Translator texts);

}  // namespace orvik::ui
