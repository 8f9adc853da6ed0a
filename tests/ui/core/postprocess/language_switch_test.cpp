// "Switch to <language>" spoken inside a dictation, in several languages.

#include "ui/core/postprocess/language_switch.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Decodes the UTF-8 literals of the cases, which mix Latin, Hebrew, Cyrillic and CJK text.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

// Every switch command is removed, and the last one decides the language. Blanks left around a
// removed phrase collapse. A phrase joined to further letters, as in "switching", "englishman" or
// a doubled prefix, is not a command. In the last case, runs of spaces and tabs become one space,
// the newline is kept and the space before the comma goes.
TEST(LanguageSwitch, LastSpokenCommandWinsAndIsRemoved)
{
    const struct {
        const char *spoken;
        const char *language;  // "" for none
        const char *text;
    } cases[] = {
        {"Switch language to Hebrew, שלום", "he", "שלום"},
        {"switch to french bonjour and then switch to german. hallo", "de", "bonjour and then hallo"},
        {"Switch-to-Russian привет", "ru", "привет"},
        {"SWITCH  LANGUAGE\tTO  japanese", "ja", ""},
        {"переключись на английский hello", "en", "hello"},
        {"Переключись  на ИВРИТ: שלום", "he", "שלום"},
        {"עבור לאנגלית hello", "en", "hello"},
        {"עבור עברית שלום", "he", "שלום"},
        {"cambia a INGLÉS, hello", "en", "hello"},
        {"passe en FRANÇAIS bonjour", "fr", "bonjour"},
        {"Wechsle zu Französisch; bonjour", "fr", "bonjour"},
        {"切换到中文你好", "zh", "你好"},
        {"英語に切り替えてhello", "en", "hello"},
        {"hello switch to spanish , hola !", "es", "hello, hola!"},
        {"switching to english is hard", "", "switching to english is hard"},
        {"I switch to englishman", "", "I switch to englishman"},
        {"перепереключись на русский", "", "перепереключись на русский"},
        {"a  b \t\nc ,d", "", "a b\nc,d"},
    };
    for (const auto &c : cases) {
        const LanguageSwitch result = switchLanguage(u8(c.spoken));
        // value_or(QString()) lets the "" in a case stand for no language found.
        EXPECT_EQ(result.language.value_or(QString()), u8(c.language)) << c.spoken;
        EXPECT_EQ(result.text, u8(c.text)) << c.spoken;
    }
}

// The spoken text hides one command inside another. Removing the inner one joins the outer one's
// parts, which are then removed as well, leaving no text.
TEST(LanguageSwitch, ARemovalThatBringsACommandTogetherRemovesThatToo)
{
    // The language is the last switch in the spoken text; removing one
    // switch can join the parts of another, which goes as well.
    const struct {
        const char *spoken;
        const char *language;
        const char *text;
    } cases[] = {
        {"英語に切り切换到中文替えて", "zh", ""},
        {"passe en switch to english anglais", "en", ""},
    };
    for (const auto &c : cases) {
        const LanguageSwitch result = switchLanguage(u8(c.spoken));
        EXPECT_EQ(result.language.value_or(QString()), u8(c.language)) << c.spoken;
        EXPECT_EQ(result.text, u8(c.text)) << c.spoken;
    }
}
