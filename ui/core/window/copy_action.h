#pragma once
// The main card's "Copy" and "Copy to insert": what copying the current
// transcript leads to, for the main window to apply (clear the error card,
// then show the notice or the clipboard error card whose action repeats the
// same copy).

#include "ui/core/base/host_platform.h"
#include "ui/core/dictation/dictation_error.h"
#include "ui/i18n/translator.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvik::ui {

enum class CopyKind { Copy, CopyToInsert };

struct CopyOutcome {
    std::optional<QString> notice;        // on success
    std::optional<DictationError> error;  // the clipboard card, on failure
};

// Nothing when there is no transcript (nothing is written then).
std::optional<CopyOutcome> copyTranscript(const QString &transcript, CopyKind kind,
                                          const std::function<bool(const QString &)> &writeClipboard,
                                          const i18n::Translator &texts, HostPlatform platform = currentHostPlatform());

}  // namespace orvik::ui
