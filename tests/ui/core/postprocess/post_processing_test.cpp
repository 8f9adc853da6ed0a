// Post-processing of a finished dictation: language switches, voice
// commands and snippets, in several languages and scripts.

#include "ui/core/postprocess/language_switch.h"
#include "ui/core/postprocess/post_processing.h"
#include "ui/core/postprocess/voice_commands.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TEST(VoiceCommands, BecomeEditsAndPunctuation)
{
    const struct {
        const char *spoken;
        const char *written;
    } cases[] = {
        {"Buy milk comma eggs period", "Buy milk, eggs."},
        {"Dear team new paragraph thanks", "Dear team\n\nthanks"},
        {"I think we should go. No wait scratch that, we stay", "I think we should go. we stay"},
        {"scratch that hello", "hello"},
        {"One. Two three scratch that scratch that. four", "One. four"},
        {"Wait! Forget it SCRATCH THAT: go on", "Wait! go on"},
        {"groceries bullet apples bullet pears", "groceries\n- apples\n- pears"},
        {"shopping bullet point milk bullet point eggs", "shopping\n- milk\n- eggs"},
        {"list bullet", "list\n-"},
        {"first new line second", "first\nsecond"},
        {"Is it ready question mark", "Is it ready?"},
        {"The end full-stop", "The end."},
        {"hello new paragraph", "hello"},
        {"commas and periods stay", "commas and periods stay"},
        {"  spaced   out\t\ttext  ,  really  ", "spaced out text, really"},
        // Other languages: case-insensitive Cyrillic and accented Latin,
        // Hebrew as written, and whole words only.
        {"Привет Запятая мир ТОЧКА", "Привет, мир."},
        {"Многоточками не считается", "Многоточками не считается"},
        {"שלום פסיק עולם נקודה", "שלום, עולם."},
        {"שלום בנקודה הזאת", "שלום בנקודה הזאת"},
        {"קניות תבליט חלב", "קניות\n- חלב"},
        {"C'est prêt point d'interrogation", "C'est prêt?"},
        {"C'est prêt POINT D’INTERROGATION", "C'est prêt?"},
        {"Bonjour virgule ça va point", "Bonjour, ça va."},
        {"Hallo Komma wie geht's Fragezeichen", "Hallo, wie geht's?"},
        {"Erster Satz. zweiter LÖSCH DAS dritter", "Erster Satz. dritter"},
        {"Hola. Quiero pizza borra lo último quiero pasta", "Hola. quiero pasta"},
        {"Hola NUEVO PÁRRAFO adiós coma", "Hola\n\nadiós,"},
        // Chinese and Japanese match anywhere, with their own marks.
        {"你好逗号世界句号", "你好，世界。"},
        {"第一句。第二句删掉这个第三句", "第一句。 第三句"},
        {"こんにちは読点世界句点", "こんにちは、世界。"},
        {"はい疑問符", "はい？"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(applyVoiceCommands(u8(c.spoken)), u8(c.written)) << c.spoken;
}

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
        EXPECT_EQ(result.language.value_or(QString()), u8(c.language)) << c.spoken;
        EXPECT_EQ(result.text, u8(c.text)) << c.spoken;
    }
}

TEST(PostProcess, VoiceCommandSettingAndCurrentLanguage)
{
    const QString spoken = QStringLiteral("Switch language to Hebrew, שלום comma");
    const PostProcessed on = postProcess(spoken, true, QStringLiteral("auto"), QList<TextSnippet>{});
    EXPECT_EQ(on.text, QStringLiteral("שלום,"));
    EXPECT_EQ(on.newInputLanguage, QStringLiteral("he"));

    EXPECT_EQ(postProcess(spoken, true, QStringLiteral("he"), QList<TextSnippet>{}).newInputLanguage, std::nullopt);

    const PostProcessed off = postProcess(spoken, false, QStringLiteral("auto"), QList<TextSnippet>{});
    EXPECT_EQ(off.text, spoken);
    EXPECT_EQ(off.newInputLanguage, std::nullopt);

    // Snippets apply whatever the voice command setting.
    const QList<TextSnippet> snippets{{QStringLiteral("sig"), QStringLiteral("— Dan")}};
    EXPECT_EQ(postProcess(QStringLiteral("thanks sig comma"), false, QStringLiteral("en"), snippets).text,
              QStringLiteral("thanks — Dan comma"));
    EXPECT_EQ(postProcess(QStringLiteral("thanks sig comma"), true, QStringLiteral("en"), snippets).text,
              QStringLiteral("thanks — Dan,"));
}

TEST(PostProcess, AccentsMatchHoweverTheyAreEncoded)
{
    // "français" and "café" with combining accents, as some engines send them.
    const QString decomposed = u8("passe en franc\u0327ais bonjour cafe\u0301");
    const QList<TextSnippet> snippets{{QStringLiteral("café"), QStringLiteral("coffee")}};
    const PostProcessed result = postProcess(decomposed, true, QStringLiteral("en"), snippets);
    EXPECT_EQ(result.newInputLanguage, QStringLiteral("fr"));
    EXPECT_EQ(result.text, QStringLiteral("bonjour coffee"));
}

TEST(Snippets, ExpandWholeWordsInAnyCase)
{
    const QList<TextSnippet> snippets{
        {QStringLiteral("sign off"), QStringLiteral("Best, Dan")},
        {QStringLiteral("addr"), QStringLiteral("1 Main St")},
        {QStringLiteral("addr home"), QStringLiteral("2 Home Rd")},
        {u8("мой адрес"), u8("ул. Ленина, 1")},
        {u8("חתימה"), u8("בברכה, דן")},
        {u8("café"), QStringLiteral("coffee")},
        {QStringLiteral("@home"), QStringLiteral("at home")},
        {QStringLiteral("2fa"), QStringLiteral("two-factor")},
        {QStringLiteral("ab"), QStringLiteral("x cd")},
        {QStringLiteral("cd"), QStringLiteral("done")},
    };
    const struct {
        const char *text;
        const char *expanded;
    } cases[] = {
        {"ok sign off", "ok Best, Dan"},
        {"ok sign offer", "ok sign offer"},
        {"SIGN   OFF now", "Best, Dan now"},
        {"sign\toff", "Best, Dan"},
        {"sign\noff", "sign\noff"},
        {"addr home", "2 Home Rd"},
        {"addr, addr homer", "1 Main St, 1 Main St homer"},
        {"Мой АДРЕС", "ул. Ленина, 1"},
        {"омой адрес", "омой адрес"},
        {"תודה חתימה", "תודה בברכה, דן"},
        {"תודה בחתימה", "תודה בחתימה"},
        {"CAFÉ? cafés", "coffee? cafés"},
        {"x@home", "xat home"},
        {"use 2FA, not 12fa", "use two-factor, not 12fa"},
        {"ab", "x done"},
        {"", ""},
    };
    const SnippetExpander expander(snippets);
    for (const auto &c : cases)
        EXPECT_EQ(expander.expand(u8(c.text)), u8(c.expanded)) << c.text;
    // A trigger without accent does not match an accented word.
    EXPECT_EQ(expandSnippets(u8("un café"), {{QStringLiteral("cafe"), QStringLiteral("X")}}), u8("un café"));
}
