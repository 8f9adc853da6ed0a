#pragma once
// The custom dictionary as the prompt sent with each transcription.

#include <QString>
#include <QStringList>

namespace orvik::ui {

inline constexpr qsizetype kDictionaryPromptLimit = 600;
inline constexpr qsizetype kDenseDictionaryPromptLimit = 80;

// The terms joined by ", " in order, stopping before the first term that
// would make the text longer than the limit (in UTF-16 code units): 80 when
// the joined terms are mostly dense script, else 600.
QString dictionaryPrompt(const QStringList &terms);

}  // namespace orvik::ui
