/*
 * Decides whether a text is mostly in dense scripts by counting its letters and how many of them
 * fall in the listed code point ranges. Only the ratio of the two counts matters.
 */
#include "ui/core/postprocess/dense_script.h"

#include <QList>
#include <QString>

namespace orvik::ui {
namespace {

bool inDenseRange(char32_t c)
{
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x0400, 0x052F}, {0x0590, 0x05FF}, {0x0600, 0x06FF}, {0x0750, 0x077F}, {0x08A0, 0x08FF},
        {0x1100, 0x11FF}, {0x3040, 0x30FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF},
        {0xF900, 0xFAFF}, {0xFB1D, 0xFB4F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF},
    };
    for (const auto &[from, to] : kRanges) {
        if (c >= from && c <= to)
            return true;
    }
    return false;
}

}  // namespace

bool isDenseScript(QStringView text)
{
    int letters = 0;
    int dense = 0;
    for (const char32_t c : text.toUcs4()) {
        // Digits, spaces and punctuation count neither way.
        if (!QChar::isLetter(c))
            continue;
        ++letters;
        if (inDenseRange(c))
            ++dense;
    }
    // Integer form of the 30 % share: 3 dense of 10 letters gives 30 >= 30, true; 2 of 7 gives 20
    // < 21, false. A text without letters is never dense.
    return letters > 0 && dense * 10 >= letters * 3;
}

}  // namespace orvik::ui
