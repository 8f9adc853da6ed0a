// Post-processing of a finished dictation: the language switch, voice
// commands and snippets together, as the settings ask.

#include "ui/core/postprocess/post_processing.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Decodes UTF-8 literals, including the combining accents of the decomposed test text.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A switch command followed by the spoken word "comma", so one input exercises both the language
// switch and a voice command.
const QString kSwitchAndComma = QStringLiteral("Switch language to Hebrew, שלום comma");

// With voice commands on and the current language "auto", the switch is removed and reported as
// "he". "comma" becomes a comma joined to the word before it.
TEST(PostProcess, WithVoiceCommandsOnTheSwitchAndTheCommandsApply)
{
    const PostProcessed on = postProcess(kSwitchAndComma, true, QStringLiteral("auto"), QList<TextSnippet>{});
    EXPECT_EQ(on.text, QStringLiteral("שלום,"));
    EXPECT_EQ(on.newInputLanguage, QStringLiteral("he"));
}

// The switch is still removed from the text, but a target equal to the current language gives no
// new input language.
TEST(PostProcess, ASwitchToTheCurrentLanguageIsNoChange)
{
    EXPECT_EQ(postProcess(kSwitchAndComma, true, QStringLiteral("he"), QList<TextSnippet>{}).newInputLanguage,
              std::nullopt);
}

// With voice commands off, neither the switch nor "comma" is touched, and no language is reported.
TEST(PostProcess, WithVoiceCommandsOffTheTextStaysAsSpoken)
{
    const PostProcessed off = postProcess(kSwitchAndComma, false, QStringLiteral("auto"), QList<TextSnippet>{});
    EXPECT_EQ(off.text, kSwitchAndComma);
    EXPECT_EQ(off.newInputLanguage, std::nullopt);
}

// The snippet expands in both calls. Only the second, with commands on, also turns "comma" into a
// comma.
TEST(PostProcess, SnippetsApplyWhateverTheVoiceCommandSetting)
{
    const QList<TextSnippet> snippets{{QStringLiteral("sig"), QStringLiteral("— Dan")}};
    EXPECT_EQ(postProcess(QStringLiteral("thanks sig comma"), false, QStringLiteral("en"), snippets).text,
              QStringLiteral("thanks — Dan comma"));
    EXPECT_EQ(postProcess(QStringLiteral("thanks sig comma"), true, QStringLiteral("en"), snippets).text,
              QStringLiteral("thanks — Dan,"));
}

// The decomposed ç still matches the French switch, and the decomposed é matches a snippet written
// with a precomposed é.
TEST(PostProcess, AccentsMatchHoweverTheyAreEncoded)
{
    // "français" and "café" with combining accents, as some engines send them.
    const QString decomposed = u8("passe en franc\u0327ais bonjour cafe\u0301");
    const QList<TextSnippet> snippets{{QStringLiteral("café"), QStringLiteral("coffee")}};
    const PostProcessed result = postProcess(decomposed, true, QStringLiteral("en"), snippets);
    EXPECT_EQ(result.newInputLanguage, QStringLiteral("fr"));
    EXPECT_EQ(result.text, QStringLiteral("bonjour coffee"));
}

TEST(PostProcess, AChangedSnippetListIsTheOneUsed)
{
    // The prepared list is kept between calls; any change to the list,
    // even of an expansion alone, must show in the next result.
    QList<TextSnippet> snippets{{QStringLiteral("sig"), QStringLiteral("— Dan")}};
    EXPECT_EQ(postProcess(QStringLiteral("thanks sig"), false, QStringLiteral("en"), snippets).text,
              QStringLiteral("thanks — Dan"));
    // Only the expansion changes, while the trigger stays the same; the next result must still use
    // the new expansion.
    snippets[0].expansion = QStringLiteral("— Daniel");
    EXPECT_EQ(postProcess(QStringLiteral("thanks sig"), false, QStringLiteral("en"), snippets).text,
              QStringLiteral("thanks — Daniel"));
    snippets.append({QStringLiteral("thanks"), QStringLiteral("Thank you")});
    EXPECT_EQ(postProcess(QStringLiteral("thanks sig"), false, QStringLiteral("en"), snippets).text,
              QStringLiteral("Thank you — Daniel"));
    // An empty list leaves the text as spoken.
    EXPECT_EQ(postProcess(QStringLiteral("thanks sig"), false, QStringLiteral("en"), QList<TextSnippet>{}).text,
              QStringLiteral("thanks sig"));
}

}  // namespace
