#pragma once
// The texts Compose shows for a failed recording or a failed compose
// request: the failure's own words with the recording vocabulary turned into
// dictation, replaced by a plainer text unless they already tell the user
// what to do.

#include "ui/core/base/host_platform.h"
#include "ui/i18n/translator.h"

#include <QString>

namespace orvik::ui {

enum class ComposeTarget { Goal, Content };

struct ComposeRecordingFailure {
    enum class Kind {
        Microphone,     // the input could not be opened; message: the platform's text
        NoAudio,        // nothing was heard before the recording ended
        Transcription,  // the upload's error text, as the service call gave it
        Cancelled,      // the dialog closed while listening
    };
    Kind kind = Kind::Transcription;
    QString message;

    bool operator==(const ComposeRecordingFailure &) const = default;
};

inline constexpr char kComposeNoAudio[] = "No audio captured.";
inline constexpr char kComposeRecordingCancelled[] = "Compose recording cancelled.";

// What the error step shows for a failed goal or content recording.
QString composeRecordingErrorText(const ComposeRecordingFailure &failure, ComposeTarget target,
                                  const i18n::Translator &texts, HostPlatform platform = currentHostPlatform());

// What the error step shows for a failed compose request; an empty message
// is a failure that gave no reason.
QString composeFailureText(const QString &message, const i18n::Translator &texts,
                           HostPlatform platform = currentHostPlatform());

}  // namespace orvik::ui
