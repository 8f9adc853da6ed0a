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

// The punctuation mark and whitespace a command phrase takes with it.
inline constexpr char kPhraseTailText[] =
    "[,.;:]?[\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*";
inline constexpr QLatin1StringView kPhraseTail{kPhraseTailText, sizeof(kPhraseTailText) - 1};

// Compiled once, case-insensitive.
QRegularExpression compilePhrase(const QString &pattern);

}  // namespace orvik::ui
