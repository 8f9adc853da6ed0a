/*
 * Holds the fixed language table and looks up codes, labels and output names in it by linear
 * search.
 */
#include "ui/core/base/languages.h"

#include <array>

namespace orvik::ui {
namespace {
// The row order is the order of the input language lists.
constexpr std::array<LanguageRow, 10> kInputLanguages{{
    {QLatin1StringView("auto"), QLatin1StringView(""), QLatin1StringView("Auto-detect")},
    {QLatin1StringView("en"), QLatin1StringView("English"), QLatin1StringView("English")},
    {QLatin1StringView("he"), QLatin1StringView("Hebrew"), QLatin1StringView("Hebrew")},
    {QLatin1StringView("ru"), QLatin1StringView("Russian"), QLatin1StringView("Russian")},
    {QLatin1StringView("es"), QLatin1StringView("Spanish"), QLatin1StringView("Spanish")},
    {QLatin1StringView("fr"), QLatin1StringView("French"), QLatin1StringView("French")},
    {QLatin1StringView("de"), QLatin1StringView("German"), QLatin1StringView("German")},
    {QLatin1StringView("pt"), QLatin1StringView(""), QLatin1StringView("Portuguese")},
    {QLatin1StringView("zh"), QLatin1StringView("Chinese"), QLatin1StringView("Chinese")},
    {QLatin1StringView("ja"), QLatin1StringView("Japanese"), QLatin1StringView("Japanese")},
}};

}  // namespace

std::span<const LanguageRow> inputLanguages()
{
    return kInputLanguages;
}

QStringList inputLanguageCodes()
{
    QStringList codes;
    for (const LanguageRow &row : kInputLanguages)
        codes.append(row.code);
    return codes;
}

QStringList uiLanguageCodes()
{
    // The interface languages are kept apart from the table and cover only four codes.
    return {QStringLiteral("auto"), QStringLiteral("en"), QStringLiteral("he"), QStringLiteral("ru")};
}

QString languageEnglishLabel(const QString &code)
{
    for (const LanguageRow &row : kInputLanguages) {
        if (row.code == code)
            return row.englishLabel;
    }
    // An unknown code comes back as its own label, e.g. "it" gives "it".
    return code;
}

QString outputLanguageCode(const QString &name)
{
    for (const LanguageRow &row : kInputLanguages) {
        // Rows with an empty name are skipped, so an empty name never maps to "auto" or "pt" and
        // passes through.
        if (!row.outputName.isEmpty() && row.outputName == name)
            return row.code;
    }
    return name;
}

QString outputLanguageName(const QString &code)
{
    for (const LanguageRow &row : kInputLanguages) {
        // "pt" and "auto" have no name and pass through unchanged.
        if (!row.outputName.isEmpty() && row.code == code)
            return row.outputName;
    }
    return code;
}

}  // namespace orvik::ui
