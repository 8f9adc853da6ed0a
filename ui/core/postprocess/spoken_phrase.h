#pragma once
// Regular expressions for spoken command phrases, by the boundary rules of
// their language group:
// - English: case-insensitive whole words (an ASCII word boundary), the
//   words separated by whitespace or hyphens;
// - Hebrew, Russian, French, Spanish, German: not touching a letter or digit
//   of any script on either side, the words separated by whitespace, any
//   case (Hebrew has none);
// - Chinese and Japanese: exactly where they occur, without boundaries.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <bitset>
#include <string>
#include <utility>
#include <vector>

namespace orvik::ui {

enum class PhraseScript { English, Bounded, Unbounded };

// A word matched as written, except that an apostrophe also matches the
// curly one.
QString literalWord(const QString &word);

// The regular-expression source of one phrase made of `words`, each already
// a pattern (usually from literalWord).
QString phrasePattern(PhraseScript script, const QStringList &words);

// The phrase of literal words given as one text with single spaces.
QString phrasePattern(PhraseScript script, const QString &phrase);

// Whitespace as the transcript may contain it (ASCII and Unicode spaces).
inline constexpr char kWhitespaceClassText[] =
    "[\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]";
inline constexpr QLatin1StringView kWhitespaceClass{kWhitespaceClassText, sizeof(kWhitespaceClassText) - 1};

// The same whitespace for code that scans text by hand.
constexpr bool isPhraseWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    if (u > 0x20 && u < 0xA0)
        return false;  // most characters of most texts
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) ||
           u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

// A space or a tab: what runs of blanks in a dictation are made of.
constexpr bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The punctuation mark and whitespace a command phrase takes with it.
inline constexpr char kPhraseTailText[] =
    "[,.;:]?[\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*";
inline constexpr QLatin1StringView kPhraseTail{kPhraseTailText, sizeof(kPhraseTailText) - 1};

// Compiled once, case-insensitive.
QRegularExpression compilePhrase(const QString &pattern);

// How to search `text` with phrase expressions. The engine checks that its
// subject is well-formed UTF-16 on every search, which for a dictation costs
// more than the search itself; a text checked here once is searched without
// it. A text with a lone surrogate keeps the engine's check, under which no
// phrase matches in it.
QRegularExpression::MatchOptions phraseSearchOptions(QStringView text);

// `text` with every match of `phrase` replaced by `replacement`, taken
// literally.
QString replacePhrase(const QString &text, const QRegularExpression &phrase, QStringView replacement,
                      QRegularExpression::MatchOptions options);

// A code point in the one case that case-insensitive comparison uses.
inline char32_t foldCase(char32_t c)
{
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
    return QChar::toCaseFolded(c);
}

// Words that phrases contain, found in a text in one pass. Characters are
// compared one by one ignoring case, as the phrase expressions compare them,
// so a phrase whose word is not in a text has no match there and its
// expression need not search it: most dictations hold few commands or none,
// and one pass costs less than one search per phrase.
class PhraseWords {
public:
    // Adds a word (an apostrophe and what follows are left out, since the
    // expressions also accept the curly one there) and returns its index.
    size_t add(QStringView word);

    // For each word added, whether `text` holds it.
    std::vector<bool> findIn(QStringView text) const;

    // The words as compared: one folded code point per character.
    const std::vector<std::u32string> &words() const { return words_; }

private:
    std::vector<std::u32string> words_;
    std::vector<std::pair<char32_t, size_t>> byFirst_;  // (first code point, word), sorted
    // The low bytes of each word's first two code points: most positions
    // in a text are ruled out by one look-up.
    std::bitset<65536> starts_;
};

}  // namespace orvik::ui
