#pragma once
// Spoken commands that change the dictation language ("switch to Hebrew",
// "переключись на русский", "切换到中文" …): found, removed from the text,
// and the last one spoken names the new language.

#include <QString>
#include <QStringList>

#include <optional>

namespace orvik::ui {

struct LanguageSwitch {
    std::optional<QString> language;  // input language code of the last command spoken
    QString text;                     // the text without the commands, tidied
};

LanguageSwitch switchLanguage(const QString &text);

// The command words a switch is looked for by before any expression runs.
QStringList languageSwitchWords();

}  // namespace orvik::ui
