/*
 * Provides the word-level clean-ups that the rewrite presets and dictation build on: whitespace
 * collapsing, filler removal, sentence capitals, final stops, pronoun fixes, sentence splitting
 * and dictionary spelling. Most steps split text into words at ASCII whitespace, compare a word by
 * its lower-cased core without surrounding punctuation, and join the kept words with single
 * spaces. clean_transcript and clean_dictation chain the same steps and differ only in whether a
 * trailing spoken command holds back the final stop. code_points and prefix_code_points count
 * UTF-8 lead bytes for length limits.
 */
#include "backend/text_tidy.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orvik::backend {

namespace {

bool is_space(char c)
{
    // The same six characters std::isspace accepts in the C locale, checked without depending on
    // the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool ends_sentence(char c)
{
    return c == '.' || c == '!' || c == '?';
}

bool is_attached_punctuation(char c)
{
    return c == ',' || c == '.' || c == '!' || c == '?' || c == ';' || c == ':';
}

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    // Each byte is cast to unsigned char before std::tolower, which keeps the call defined for
    // bytes from 0x80 up.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// Splits on the six ASCII whitespace characters only; the returned views point into text, so text
// must outlive them.
std::vector<std::string_view> words_of(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string join(const std::vector<std::string> &words)
{
    std::string out;
    for (const auto &w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// The word without punctuation around it, for comparisons.
std::string_view core_of(std::string_view word)
{
    auto is_punct = [](char c) { return std::ispunct(static_cast<unsigned char>(c)) && c != '\''; };
    while (!word.empty() && is_punct(word.front()))
        word.remove_prefix(1);
    while (!word.empty() && is_punct(word.back()))
        word.remove_suffix(1);
    return word;
}

// Spoken commands that the desktop client turns into a mark or a break
// itself (the local recogniser produces English words only).
bool ends_with_spoken_command(std::string_view text)
{
    // Commands are matched against the last words of the text, ignoring case and punctuation, so
    // "... new line." matches "new line".
    static constexpr std::array commands{"period",        "full stop", "question mark", "comma",       "new line",
                                         "new paragraph", "bullet",    "bullet point",  "scratch that"};
    const auto words = words_of(text);
    return std::ranges::any_of(commands, [&](const char *command) {
        const auto command_words = words_of(command);
        // A command with more words than the text cannot match; this also keeps the unsigned
        // subtraction below from wrapping.
        if (command_words.size() > words.size())
            return false;
        const std::size_t start = words.size() - command_words.size();
        for (std::size_t k = 0; k < command_words.size(); ++k) {
            if (ascii_lower(core_of(words[start + k])) != command_words[k])
                return false;
        }
        return true;
    });
}

}  // namespace

std::string collapse_whitespace(std::string_view text)
{
    std::vector<std::string> words;
    for (auto w : words_of(text))
        words.emplace_back(w);
    return join(words);
}

std::string remove_fillers(std::string_view text)
{
    static constexpr std::array fillers{"um", "umm", "uh", "uhh", "uhm", "er", "erm", "ah", "hmm", "mm", "mhm"};
    std::vector<std::string> kept;
    for (auto word : words_of(text)) {
        const std::string core = ascii_lower(core_of(word));
        // Only a sentence-ending mark is carried over, and only onto a kept word that does not
        // already end one: "ok um." becomes "ok.", while "um, ok" loses the comma.
        if (std::ranges::find(fillers, core) != fillers.end()) {
            // "um." at the end of a sentence keeps the sentence's end.
            if (ends_sentence(word.back()) && !kept.empty() && !ends_sentence(kept.back().back()))
                kept.back().push_back(word.back());
            continue;
        }
        kept.emplace_back(word);
    }
    return join(kept);
}

std::string capitalise_sentences(std::string_view text)
{
    std::string out(text);
    bool at_start = true;
    for (char &c : out) {
        const auto u = static_cast<unsigned char>(c);
        // Capitals resume after every ., ! or ?, even inside abbreviations: "e.g. this" becomes
        // "E.G. This", while "3.5" is unaffected because a digit ends the wait.
        if (ends_sentence(c)) {
            at_start = true;
        } else if (at_start && std::isalpha(u)) {
            c = static_cast<char>(std::toupper(u));
            at_start = false;
        } else if (at_start && !is_space(c) && c != '"' && c != '(' && c != '\'') {
            // A sentence that starts with a digit or another script needs no
            // capital.
            at_start = false;
        }
    }
    return out;
}

std::string ensure_final_stop(std::string_view text)
{
    std::string out(trim(text));
    // Empty or all-blank input stays empty rather than becoming a lone stop.
    if (out.empty())
        return out;
    // A trailing comma, semicolon or colon is replaced rather than followed: "wait," becomes
    // "wait.".
    const char last = out.back();
    if (ends_sentence(last) || out.ends_with("\xE2\x80\xA6"))  // "…"
        return out;
    if (last == ',' || last == ';' || last == ':')
        out.back() = '.';
    else
        out.push_back('.');
    return out;
}

std::string fix_pronoun_and_spacing(std::string_view text)
{
    // Punctuation written as its own word is glued onto the word before, so "hello , world"
    // becomes "hello, world"; such a word at the very start stays on its own.
    std::vector<std::string> words;
    for (auto word : words_of(text)) {
        std::string w(word);
        const std::string lower = ascii_lower(core_of(word));
        // Only the bare pronoun and these contractions match, so "it's" and "iPad" are left alone.
        if (lower == "i" || lower == "i'm" || lower == "i'll" || lower == "i've" || lower == "i'd") {
            // The core starts with the pronoun; any quote before it stays.
            w[w.find_first_of("iI")] = 'I';
        }
        // Punctuation written as its own word belongs to the word before it.
        if (!words.empty() && std::ranges::all_of(w, is_attached_punctuation))
            words.back() += w;
        else
            words.push_back(std::move(w));
    }
    return join(words);
}

std::vector<std::string> split_sentences(std::string_view text)
{
    std::vector<std::string> sentences;
    std::size_t start = 0;
    auto flush = [&](std::size_t end) {
        const auto sentence = trim(text.substr(start, end - start));
        if (!sentence.empty())
            sentences.emplace_back(sentence);
        start = end;
    };
    // A newline always ends a sentence; ., ! or ? ends one only when followed by whitespace or the
    // end of the text, so "3.5" and "v1.2" stay whole.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            flush(i);
            start = i + 1;
        } else if (ends_sentence(text[i]) && (i + 1 == text.size() || is_space(text[i + 1]))) {
            flush(i + 1);
        }
    }
    // Whatever follows the last break becomes the final sentence, unless it is blank.
    flush(text.size());
    return sentences;
}

std::string clean_transcript(std::string_view text)
{
    return ensure_final_stop(capitalise_sentences(remove_fillers(collapse_whitespace(text))));
}

std::string clean_dictation(std::string_view text)
{
    std::string tidied = capitalise_sentences(remove_fillers(collapse_whitespace(text)));
    // A trailing spoken command gets no added stop: "call bob comma" becomes "Call bob comma", not
    // "Call bob comma.".
    return ends_with_spoken_command(tidied) ? tidied : ensure_final_stop(tidied);
}

std::string apply_dictionary_spelling(std::string_view text, std::string_view terms)
{
    std::vector<std::vector<std::string_view>> term_words;
    std::size_t start = 0;
    // The <= bound lets the piece after the last comma be read; blank pieces between commas are
    // skipped.
    while (start <= terms.size()) {
        const std::size_t comma = std::min(terms.find(',', start), terms.size());
        const auto words = words_of(terms.substr(start, comma - start));
        if (!words.empty())
            term_words.push_back(words);
        start = comma + 1;
    }
    std::vector<std::string> words;
    for (auto w : words_of(text))
        words.emplace_back(w);
    for (const auto &term : term_words) {
        // Terms are applied in list order and rewritten in place, so a later term sees earlier
        // replacements; matching is by lower-cased core, so the term "Wi-Fi" turns "wi-fi," into
        // "Wi-Fi,".
        for (std::size_t i = 0; i + term.size() <= words.size(); ++i) {
            bool same = true;
            for (std::size_t k = 0; k < term.size() && same; ++k)
                same = ascii_lower(core_of(words[i + k])) == ascii_lower(core_of(term[k]));
            if (!same)
                continue;
            // Keep the punctuation around the recognised words.
            for (std::size_t k = 0; k < term.size(); ++k) {
                std::string &word = words[i + k];
                const auto core = core_of(word);
                // core is a view into word, so its offset from word's start says where the
                // punctuation-free part begins.
                const std::size_t at = static_cast<std::size_t>(core.data() - word.data());
                word.replace(at, core.size(), core_of(term[k]));
            }
        }
    }
    return join(words);
}

std::size_t code_points(std::string_view text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts
    // once.
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string_view prefix_code_points(std::string_view text, std::size_t limit)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Stops at the lead byte of the code point after the limit, so a multi-byte character
            // is never split: with limit 2, "aéb" gives "aé", 3 bytes.
            if (count == limit)
                return text.substr(0, i);
            ++count;
        }
    }
    // Text with at most limit code points is returned whole.
    return text;
}

}  // namespace orvik::backend
