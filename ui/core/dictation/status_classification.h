#pragma once
// Sorts a status text of the dictation flow into what the main card shows:
// a short notice, the error card, or nothing.

#include "ui/core/dictation/dictation_error.h"
#include "ui/i18n/translator.h"

#include <QString>

namespace orvik::ui {

struct StatusOutcome {
    enum class Kind { Nothing, Notice, ErrorCard };
    Kind kind = Kind::Nothing;
    QString notice;        // Notice
    DictationError error;  // ErrorCard

    bool operator==(const StatusOutcome &) const = default;
};

// The first matching rule decides (letter case ignored): the paste fallback
// and clipboard texts become notices; failed or empty recordings, backend or
// readiness problems and sign-in problems become error cards; progress
// texts show nothing.
StatusOutcome classifyStatus(const QString &text, const i18n::Translator &texts);

}  // namespace orvik::ui
