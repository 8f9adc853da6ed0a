#pragma once

#include <QStringView>

namespace orvik::ui {

// True when at least 30 % of the letters are in scripts that pack a lot of
// meaning into few characters (Cyrillic, Hebrew, Arabic, Hangul, kana, CJK).
// Prompts and contexts are kept shorter for such text.
bool isDenseScript(QStringView text);

}  // namespace orvik::ui
