// Spoken commands that become edits and punctuation, in several languages
// and scripts.

#include "ui/core/postprocess/voice_commands.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Decodes each literal explicitly as UTF-8, so the Cyrillic, Hebrew, accented Latin and CJK rows
// compare as the same characters on both sides of the check.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

// Each row is one dictated phrase and the text it must become. For example, "No wait scratch that"
// removes the clause back to the last sentence end ("go."), including the "No wait" that led into
// it. Two "scratch that"s in a row still keep "One.". A trailing "new paragraph" leaves no break
// at the end.
TEST(VoiceCommands, BecomeEditsAndPunctuation)
{
    // Both fields hold UTF-8 text: the raw transcript and the expected output.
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
    // Every row is checked, even after an earlier one fails, and the spoken text is streamed with
    // any failure so the broken row can be found.
    for (const auto &c : cases)
        EXPECT_EQ(applyVoiceCommands(u8(c.spoken)), u8(c.written)) << c.spoken;
}
