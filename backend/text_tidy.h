#pragma once
// Small, deterministic text clean-ups shared by the "clean" dictation mode and
// the rewrites that can be done without a language model. They only touch
// ASCII letters and punctuation, so text in any script passes through intact.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvik::backend {

// Runs of white space become one blank; none at either end.
std::string collapse_whitespace(std::string_view text);

// Drops hesitation words ("um", "uh", "er", "erm", "hmm", …) with any
// punctuation attached to them.
std::string remove_fillers(std::string_view text);

// Upper-cases the first letter of the text and of every sentence after it.
std::string capitalise_sentences(std::string_view text);

// Ends the text with a full stop unless it already ends a sentence; a
// trailing comma, semicolon or colon becomes the full stop.
std::string ensure_final_stop(std::string_view text);

// The standalone pronoun "i" (also "i'm", "i'll", "i've", "i'd") as "I", and
// no blank before , . ! ? ; :
std::string fix_pronoun_and_spacing(std::string_view text);

// Sentences of the text, each trimmed; a line break also ends a sentence.
std::vector<std::string> split_sentences(std::string_view text);

// The clean-up of selected text: white space, fillers, capitals, final stop.
std::string clean_transcript(std::string_view text);

// The same for a dictation, whose closing spoken command ("period",
// "question mark", "new line", …) the desktop client turns into the mark or
// break itself: no full stop follows it, which would come out doubled
// ("is.." for "… is period").
std::string clean_dictation(std::string_view text);

// Gives words the spelling of matching custom dictionary terms (compared
// without regard to ASCII case, whole words only). `terms` is the client's
// comma-separated prompt.
std::string apply_dictionary_spelling(std::string_view text, std::string_view terms);

// Length in Unicode code points, and the longest prefix of at most `limit`
// code points (never splitting a character).
std::size_t code_points(std::string_view text);
std::string_view prefix_code_points(std::string_view text, std::size_t limit);

}  // namespace orvik::backend
