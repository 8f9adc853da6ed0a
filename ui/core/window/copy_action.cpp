/*
 * Writes a transcript through the given clipboard writer and turns the outcome into either a
 * translated notice, chosen by the kind of copy, or a clipboard error carrying the platform's
 * failure reason.
 */
#include "ui/core/window/copy_action.h"

#include "ui/core/dictation/delivery.h"

namespace orvik::ui {

std::optional<CopyOutcome> copyTranscript(const QString &transcript, CopyKind kind,
                                          const std::function<bool(const QString &)> &writeClipboard,
                                          const i18n::Translator &texts, HostPlatform platform)
{
    // Text made only of whitespace counts as empty, and the writer is not called for it.
    if (transcript.trimmed().isEmpty())
        return std::nullopt;
    CopyOutcome outcome;
    if (!writeClipboard(transcript)) {
        outcome.error = DictationError{ErrorVariant::Clipboard, clipboardFailureReason(platform), false};
        return outcome;
    }
    outcome.notice = texts.t(kind == CopyKind::Copy ? QStringLiteral("status.copied_to_clipboard")
                                                    : QStringLiteral("status.copied_to_insert"));
    return outcome;
}

}  // namespace orvik::ui
