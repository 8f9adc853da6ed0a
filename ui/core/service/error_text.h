#pragma once
// Turns any failure into the reason shown on an error card.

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

// The reason worded for a selection rewrite ("Transformation" → "Rewrite", ...).
QString rewordForRewrite(const QString &reason);

}  // namespace orvik::ui
