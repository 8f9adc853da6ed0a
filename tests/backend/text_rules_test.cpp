// The deterministic text work: dictation clean-up, dictionary spellings and
// the rewrites the local backend carries out itself.

#include "backend/rewrite_presets.h"
#include "backend/text_tidy.h"

#include <gtest/gtest.h>

namespace orvik::backend {
namespace {

// Filler words are dropped and runs of spaces collapse. The first letter of each sentence is
// capitalised, and the text ends in a period unless it already ends with one or a question mark. A
// trailing comma becomes the period, and text that is only fillers becomes empty. Lowercase "i"
// stays as it is, and the Cyrillic case keeps its lowercase start.
TEST(CleanTranscript, TidiesRecognisedWords)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"um hello world", "Hello world."},
        {"so uh i think  we should go", "So i think we should go."},
        {"hello there. how are you", "Hello there. How are you."},
        {"is it done?", "Is it done?"},
        {"first, second,", "First, second."},
        {"we met um.", "We met."},
        {"uh um", ""},
        {"", ""},
        {"3 apples", "3 apples."},
        {"привет мир", "привет мир."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clean_transcript(c.in), c.out) << c.in;
}

// Comma-separated terms replace case-insensitive matches of whole words. A multi-word term matches
// only as a whole, so "york" alone stays lowercase. A term never matches inside a longer word such
// as "orvikson".
TEST(DictionarySpelling, GivesRecognisedTermsTheirSpelling)
{
    EXPECT_EQ(apply_dictionary_spelling("ask orvik about the new york office", "Orvik, New York"),
              "ask Orvik about the New York office");
    EXPECT_EQ(apply_dictionary_spelling("call orvik, then york", "Orvik, New York"), "call Orvik, then york");
    EXPECT_EQ(apply_dictionary_spelling("orvikson stays", "Orvik"), "orvikson stays");
}

// Each preset worked out locally must finish and give a non-empty message. "bullets" splits on
// sentence ends and newlines, cleans each item, capitalises it and leaves off its period.
TEST(RewritePresets, DeterministicPresetsRewrite)
{
    const struct {
        const char *preset;
        const char *in;
        const char *out;
    } cases[] = {
        {"clean", "um so i think   it works", "So i think it works."},
        {"polish", "uh i'm sure it works , right", "I'm sure it works, right."},
        {"bullets", "buy milk. call mum\nuh fix the bike", "- Buy milk\n- Call mum\n- Fix the bike"},
        {"tweet", "short and sweet", "Short and sweet."},
    };
    for (const auto &c : cases) {
        const RewriteOutcome outcome = rewrite_text({.preset_id = c.preset, .text = c.in});
        EXPECT_TRUE(outcome.done) << c.preset;
        EXPECT_EQ(outcome.transformed_text, c.out) << c.preset;
        EXPECT_FALSE(outcome.message.empty());
    }
}

// The limit is counted in code points, not bytes. The cut text must come within 10 code points of
// tweet_limit, end after a whole word, and then end with the marker.
TEST(RewritePresets, TweetStaysWithinLimitInCodePoints)
{
    std::string long_text;
    for (int i = 0; i < 120; ++i)
        long_text += "ünïcödé ";  // 8 code points, 13 bytes per word
    const RewriteOutcome outcome = rewrite_text({.preset_id = "tweet", .text = long_text});
    ASSERT_TRUE(outcome.done);
    EXPECT_LE(code_points(outcome.transformed_text), tweet_limit);
    EXPECT_GT(code_points(outcome.transformed_text), tweet_limit - 10);
    EXPECT_TRUE(outcome.transformed_text.ends_with("\xE2\x80\xA6"));
    // Cut between words, never inside a character.
    EXPECT_TRUE(outcome.transformed_text.ends_with("ünïcödé\xE2\x80\xA6"));
}

// Every listed preset is known but not carried out locally, and its message names the language
// model it needs. Preset ids are case-sensitive, so "Clean" is unknown.
TEST(RewritePresets, PresetsNeedingALanguageModelAreNotImplemented)
{
    for (const char *preset : {"shorter", "professional", "casual", "translate", "email", "reply", "slack_dm",
                               "summarize", "llm_prompt", "image_prompt", "commit_pr"}) {
        ASSERT_TRUE(is_known_preset(preset));
        const RewriteOutcome outcome = rewrite_text({.preset_id = preset, .text = "hello"});
        EXPECT_FALSE(outcome.done) << preset;
        EXPECT_NE(outcome.message.find("language model"), std::string::npos) << outcome.message;
    }
    EXPECT_FALSE(is_known_preset("Clean"));
    EXPECT_FALSE(is_known_preset("unknown"));
}

}  // namespace
}  // namespace orvik::backend
