#pragma once
// The language lists: the spoken (input) languages with their English
// names and labels, the interface languages, and the mapping between
// language codes and the English names the translate mode is configured with.

#include <QString>
#include <QStringList>

#include <span>

namespace orvik::ui {

struct LanguageRow {
    QLatin1StringView code;
    // The English name used as `outputLanguage`; empty for "auto" and "pt",
    // which the output-language mapping does not cover.
    QLatin1StringView outputName;
    // The label shown in English language lists.
    QLatin1StringView englishLabel;
};

// auto, en, he, ru, es, fr, de, pt, zh, ja — in this order.
std::span<const LanguageRow> inputLanguages();
QStringList inputLanguageCodes();

// auto, en, he, ru.
QStringList uiLanguageCodes();

// The English label of an input language code ("Auto-detect", "English", ...),
// or the code itself when it is not one of them.
QString languageEnglishLabel(const QString &code);

// "French" → "fr"; a value outside the mapping passes through unchanged.
QString outputLanguageCode(const QString &name);
// "fr" → "French"; a value outside the mapping passes through unchanged.
QString outputLanguageName(const QString &code);

}  // namespace orvik::ui
