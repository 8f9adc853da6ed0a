// Finding the words of command phrases in one pass, and its agreement with
// the case-insensitive phrase expressions it stands in for.

#include "ui/core/postprocess/spoken_phrase.h"

#include "ui/core/postprocess/language_switch.h"
#include "ui/core/postprocess/voice_commands.h"

#include "tests/support/qt_printers.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(PhraseWords, FindWordsInAnyCaseAnywhereInTheText)
{
    PhraseWords words;
    const size_t comma = words.add(QStringLiteral("comma"));
    const size_t zapyataya = words.add(u8("запятая"));
    const size_t switchTo = words.add(u8("切换到"));
    // What follows an apostrophe is left out: the expressions also take
    // the curly one there.
    const size_t interrogation = words.add(u8("d'interrogation"));
    const struct {
        const char *text;
        std::vector<bool> found;  // comma, запятая, 切换到, d'interrogation
    } cases[] = {
        {"", {false, false, false, false}},
        {"Buy milk COMMA eggs", {true, false, false, false}},
        {"commas", {true, false, false, false}},
        {"\xE2\x84\xAA"
         "omma",
         {false, false, false, false}},  // the Kelvin sign folds to k, not c
        {"ЗАПЯТАЯ и Точка", {false, true, false, false}},
        {"你好切换到中文", {false, false, true, false}},
        {"切换", {false, false, false, false}},
        {"C'est prêt POINT D’INTERROGATION", {false, false, false, true}},
        {"co mma", {false, false, false, false}},
        {"comm", {false, false, false, false}},
    };
    for (const auto &c : cases) {
        const std::vector<bool> found = words.findIn(u8(c.text));
        ASSERT_EQ(found.size(), 4u);
        EXPECT_EQ(found[comma], c.found[0]) << c.text;
        EXPECT_EQ(found[zapyataya], c.found[1]) << c.text;
        EXPECT_EQ(found[switchTo], c.found[2]) << c.text;
        EXPECT_EQ(found[interrogation], c.found[3]) << c.text;
    }
}

// The word search may skip an expression only if the expression could not
// match either: every character the case-insensitive expressions take for a
// character of a command word must fold to the same one. Checked against the
// regular-expression engine itself, over every code point.
TEST(PhraseWords, TakeEveryCharacterTheExpressionsTakeForACommandWordsLetter)
{
    QSet<char32_t> letters;
    for (const QString &word : voiceCommandWords() + languageSwitchWords()) {
        for (const char32_t c : word.toUcs4())
            letters.insert(c);
    }
    ASSERT_FALSE(letters.isEmpty());
    QString everyCodePoint;
    everyCodePoint.reserve(0x110000 * 2);
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            everyCodePoint.append(QString::fromUcs4(&c, 1));
    }
    for (const char32_t letter : letters) {
        const QRegularExpression expression = compilePhrase(QRegularExpression::escape(QString::fromUcs4(&letter, 1)));
        for (const QRegularExpressionMatch &match : expression.globalMatch(everyCodePoint)) {
            const char32_t taken = match.captured().toUcs4().first();
            EXPECT_EQ(foldCase(taken), foldCase(letter))
                << std::hex << "U+" << uint32_t(taken) << " for U+" << uint32_t(letter);
        }
    }
}

}  // namespace
