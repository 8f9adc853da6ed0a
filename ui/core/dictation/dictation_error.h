#pragma once
// The one error card of the main card: which kind of failure, its texts and
// what its single button does.

#include "ui/core/base/host_platform.h"
#include "ui/i18n/translator.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvik::ui {

enum class ErrorVariant { Transcription, Microphone, Clipboard, Blocked, Offline, BackendNotReady };

// "transcription", "microphone", "clipboard", "blocked", "offline", "backend-not-ready".
QString errorVariantName(ErrorVariant variant);
std::optional<ErrorVariant> errorVariantFromName(const QString &name);

struct DictationError {
    ErrorVariant variant = ErrorVariant::Transcription;
    QString reason;  // may be empty: the card then shows its default body
    bool canRetry = false;

    bool operator==(const DictationError &) const = default;
};

// What the card's button does.
enum class ErrorAction {
    CheckReadinessAgain,  // offline
    DictateAgain,         // transcription that cannot be retried: clear and start anew
    RetryTranscription,   // transcription with kept audio
    RetryMicrophone,      // open the microphone and release it at once
    RetryKeptAction,      // clipboard: run the kept retry action
    OpenSettings,         // blocked, backend not ready
};

ErrorAction errorAction(const DictationError &error);

struct ErrorCardTexts {
    QString title;
    QString body;
    QString actionLabel;
    QString stepsTitle;  // microphone card only
    QStringList steps;   // microphone card only: how to allow access on this system
};

ErrorCardTexts errorCardTexts(const DictationError &error, const i18n::Translator &texts,
                              HostPlatform platform = currentHostPlatform());

// The card shown when a retry finds its audio gone.
DictationError retryAudioLostError();

}  // namespace orvik::ui
