#pragma once
// Turns any failure into the reason shown on an error card.

#include "ui/i18n/translator.h"

#include <QString>

namespace orvik::ui {

enum class ErrorKind { Microphone, Transcription, Transformation, Auth, Settings, Generic };

struct UiError {
    QString name;     // the platform's error name, for microphone failures ("NotAllowedError", ...)
    QString message;  // the error's text, for everything else
};

// Microphone failures by name; everything else by the status number found
// in parentheses in the message, then by an HTTP table message kept as it
// is, then by kind.
QString errorText(const UiError &error, ErrorKind kind);

// The reason worded for a dictation ("Transcription failed" → "Dictation failed", ...).
QString rewordForDictation(const QString &reason);

// A message the program keeps in English (an error reason, a status, a
// sign-in message, a hotkey refusal) worded in the interface language; a
// text without a key (a service's own words) as it is.
QString shownMessage(const QString &message, const i18n::Translator &texts);

// The reason worded for a selection rewrite ("Transformation" → "Rewrite", ...).
QString rewordForRewrite(const QString &reason);

}  // namespace orvik::ui
