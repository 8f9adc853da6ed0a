#pragma once
// Spoken editing commands in eight languages: "scratch that" drops the
// unfinished sentence before it; "new paragraph", "new line", "bullet" and
// the spoken punctuation marks become line breaks, list items and marks;
// then the text is tidied line by line.

#include <QString>
#include <QStringList>

namespace orvik::ui {

QString applyVoiceCommands(const QString &text);

// The words the commands are looked for by before any expression runs: the
// first word of each phrase.
QStringList voiceCommandWords();

}  // namespace orvik::ui
