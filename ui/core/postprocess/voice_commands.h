#pragma once
// Spoken editing commands in eight languages: "scratch that" drops the
// unfinished sentence before it; "new paragraph", "new line", "bullet" and
// the spoken punctuation marks become line breaks, list items and marks;
// then the text is tidied line by line.

#include <QString>

namespace orvik::ui {

QString applyVoiceCommands(const QString &text);

}  // namespace orvik::ui
