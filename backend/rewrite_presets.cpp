/*
 * Maps a rewrite request's preset id to one of four local transforms (clean, polish, bullets,
 * tweet) built from the text_tidy helpers. Every other id, known or not, gets a not-done outcome
 * that names the preset's label, or the raw id if it is not in the table. The preset table backs
 * both is_known_preset and that label lookup. rewrite_text chooses a transform by comparing the id
 * string directly, so the table and the if chain must spell ids the same way. A request flagged
 * with extra instructions still gets the local result, with a note added to its message.
 */
#include "backend/rewrite_presets.h"

#include "backend/text_tidy.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace orvik::backend {

namespace {

struct Preset {
    std::string_view id;
    std::string_view label;
};

// Lookup is a linear scan on id that returns the first match, so ids must stay unique; the order
// of entries affects nothing else.
constexpr std::array<Preset, 15> presets{{
    {"clean", "Clean"},
    {"shorter", "Shorter"},
    {"professional", "Professional"},
    {"casual", "Casual"},
    {"translate", "Translate"},
    {"polish", "Polish"},
    {"email", "Email"},
    {"reply", "Reply"},
    {"slack_dm", "Slack / DM"},
    {"summarize", "Summarize"},
    {"bullets", "Bullet list"},
    {"tweet", "Tweet"},
    {"llm_prompt", "LLM prompt"},
    {"image_prompt", "Image prompt"},
    {"commit_pr", "Commit / PR"},
}};

const Preset *find_preset(const std::string &id)
{
    const auto it = std::ranges::find(presets, id, &Preset::id);
    return it == presets.end() ? nullptr : &*it;
}

std::string polish(std::string_view text)
{
    return fix_pronoun_and_spacing(clean_transcript(text));
}

std::string bullets(std::string_view text)
{
    std::string list;
    for (const auto &sentence : split_sentences(text)) {
        // Each sentence goes through the same tidy steps as polish but gets no final stop; e.g.
        // "um so we ship friday." becomes "So we ship friday" once the trailing stop is stripped
        // below.
        std::string item = capitalise_sentences(fix_pronoun_and_spacing(remove_fillers(collapse_whitespace(sentence))));
        // A list item reads better without the sentence's full stop.
        if (item.ends_with('.') && !item.ends_with(".."))
            item.pop_back();
        // A sentence made only of fillers, such as "Um.", comes out empty and gets no bullet.
        if (item.empty())
            continue;
        list += (list.empty() ? "" : "\n") + std::string("- ") + item;
    }
    return list;
}

std::string tweet(std::string_view text)
{
    std::string polished = polish(text);
    // The limit counts code points, not bytes, so accented or non-Latin text is not cut early.
    if (code_points(polished) <= tweet_limit)
        return polished;
    // Cut at the last word that fits, leaving room for the ellipsis.
    std::string_view head = prefix_code_points(polished, tweet_limit - 1);
    // A space at index 0 is not used as a cut, so one overlong word is cut mid-word rather than
    // leaving an empty head.
    if (const auto space = head.find_last_of(' '); space != std::string_view::npos && space > 0)
        head = head.substr(0, space);
    // Trailing separators are dropped so the ellipsis follows a word; e.g. a head of "we ship,
    // then" cut at the last space gives "we ship,", then "we ship".
    while (!head.empty() && (head.back() == ',' || head.back() == ';' || head.back() == ':' || head.back() == ' '))
        head.remove_suffix(1);
    // The ellipsis is a single code point, which fills the one position kept free above.
    return std::string(head) + "\xE2\x80\xA6";
}

}  // namespace

bool is_known_preset(const std::string &id)
{
    return find_preset(id) != nullptr;
}

RewriteOutcome rewrite_text(const RewriteRequest &request)
{
    const Preset *preset = find_preset(request.preset_id);
    const std::string label = preset ? std::string(preset->label) : request.preset_id;
    const std::string instructions_note =
        request.has_instructions ? " Extra instructions need a language model and were not applied." : "";

    std::string result;
    std::string message;
    // Only these four exact ids run locally; "translate", for example, is in the table but still
    // reaches the else branch.
    if (request.preset_id == "clean") {
        result = clean_transcript(request.text);
        message = "Cleaned on the local backend: filler words removed, sentences capitalised and punctuated.";
    } else if (request.preset_id == "polish") {
        result = polish(request.text);
        message = "Polished on the local backend: filler words, capitals, punctuation and spacing fixed.";
    } else if (request.preset_id == "bullets") {
        result = bullets(request.text);
        message = "Turned into a bullet list on the local backend, one item per sentence.";
    } else if (request.preset_id == "tweet") {
        result = tweet(request.text);
        message = "Tidied on the local backend and kept within 280 characters.";
    } else {
        // No text is produced here, so the instructions note is not added to this message.
        return {.done = false,
                .message =
                    "The \"" + label + "\" rewrite needs a language model, which the local backend does not have.",
                .transformed_text = {}};
    }
    return {.done = true, .message = message + instructions_note, .transformed_text = std::move(result)};
}

}  // namespace orvik::backend
