#include "ui/core/base/languages.h"

#include <array>

namespace orvik::ui {
namespace {

using namespace Qt::StringLiterals;

constexpr std::array<LanguageRow, 10> kInputLanguages{{
    {"auto"_L1, ""_L1, "Auto-detect"_L1},
    {"en"_L1, "English"_L1, "English"_L1},
    {"he"_L1, "Hebrew"_L1, "Hebrew"_L1},
    {"ru"_L1, "Russian"_L1, "Russian"_L1},
    {"es"_L1, "Spanish"_L1, "Spanish"_L1},
    {"fr"_L1, "French"_L1, "French"_L1},
    {"de"_L1, "German"_L1, "German"_L1},
    {"pt"_L1, ""_L1, "Portuguese"_L1},
    {"zh"_L1, "Chinese"_L1, "Chinese"_L1},
    {"ja"_L1, "Japanese"_L1, "Japanese"_L1},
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
    return {u"auto"_s, u"en"_s, u"he"_s, u"ru"_s};
}

QString languageEnglishLabel(const QString &code)
{
    for (const LanguageRow &row : kInputLanguages) {
        if (row.code == code)
            return row.englishLabel;
    }
    return code;
}

QString outputLanguageCode(const QString &name)
{
    for (const LanguageRow &row : kInputLanguages) {
        if (!row.outputName.isEmpty() && row.outputName == name)
            return row.code;
    }
    return name;
}

QString outputLanguageName(const QString &code)
{
    for (const LanguageRow &row : kInputLanguages) {
        if (!row.outputName.isEmpty() && row.code == code)
            return row.outputName;
    }
    return code;
}

}  // namespace orvik::ui
