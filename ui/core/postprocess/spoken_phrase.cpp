/*
 * Builds the regular expressions for spoken phrases and runs them, plus a one-pass prefilter over
 * the words those phrases contain. phrasePattern escapes each word and joins the words with the
 * separator and boundary rules of the phrase's script. compilePhrase then compiles the pattern
 * case-insensitively, and replacePhrase splices a literal replacement over every match.
 * PhraseWords stores case-folded words. Its findIn folds a text once and reports which words
 * occur, so a caller can skip every expression whose word is absent.
 */
#include "ui/core/postprocess/spoken_phrase.h"

#include <algorithm>

namespace orvik::ui {
namespace {

// A letter (with its combining marks) or a decimal digit of any script.
constexpr QLatin1StringView kWordCharacter = QLatin1StringView("[\\p{L}\\p{M}\\p{Nd}]");

}  // namespace

QString literalWord(const QString &word)
{
    QString escaped = QRegularExpression::escape(word);
    // QRegularExpression::escape turns an apostrophe into "\'", so this replacement makes each
    // escaped apostrophe a class that accepts either the straight or the curly form.
    escaped.replace(QStringLiteral("\\'"), QStringLiteral("['\\x{2019}]"));
    return escaped;
}

QString phrasePattern(PhraseScript script, const QString &phrase)
{
    QStringList words;
    // Skipping empty parts stops leading or doubled spaces from yielding empty words, which would
    // put two separators next to each other in the pattern.
    for (const QString &word : phrase.split(u' ', Qt::SkipEmptyParts))
        words.append(literalWord(word));
    return phrasePattern(script, words);
}

QString phrasePattern(PhraseScript script, const QStringList &words)
{
    const QStringList &parts = words;
    switch (script) {
    case PhraseScript::English:
        // For example, "new paragraph" becomes \bnew(?:ws|-)+paragraph\b, so it matches both "New
        // paragraph" and "new-paragraph".
        return QStringLiteral("\\b") + parts.join(QStringLiteral("(?:") + kWhitespaceClass + QStringLiteral("|-)+")) +
               QStringLiteral("\\b");
    case PhraseScript::Bounded:
        return QStringLiteral("(?<!") + kWordCharacter + QStringLiteral(")") +
               parts.join(kWhitespaceClass + QStringLiteral("+")) + QStringLiteral("(?!") + kWordCharacter +
               QStringLiteral(")");
    // The words are joined with nothing between them, so a space inside such a phrase is not
    // matched.
    case PhraseScript::Unbounded: return parts.join(QString());
    }
    return {};
}

QRegularExpression compilePhrase(const QString &pattern)
{
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return re;
}

QRegularExpression::MatchOptions phraseSearchOptions(QStringView text)
{
    return text.isValidUtf16() ? QRegularExpression::DontCheckSubjectStringMatchOption
                               : QRegularExpression::NoMatchOption;
}

QString replacePhrase(const QString &text, const QRegularExpression &phrase, QStringView replacement,
                      QRegularExpression::MatchOptions options)
{
    QRegularExpressionMatchIterator matches = phrase.globalMatch(text, 0, QRegularExpression::NormalMatch, options);
    // With no match the input is returned as is, without building a copy.
    if (!matches.hasNext())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // `copied` is the end of the previous match. For example, in "a comma b" with a match at
        // 2..7 and replacement ",", this appends "a " and ",", then sets copied to 7, and the tail
        // adds " b".
        result += QStringView(text).sliced(copied, match.capturedStart() - copied);
        result += replacement;
        copied = match.capturedEnd();
    }
    result += QStringView(text).sliced(copied);
    return result;
}

size_t PhraseWords::add(QStringView word)
{
    // A word is cut at its apostrophe, so "d'interrogation" is stored as "d". The prefix then
    // matches both apostrophe forms.
    const qsizetype apostrophe = word.indexOf(u'\'');
    if (apostrophe >= 0)
        word = word.first(apostrophe);
    std::u32string folded;
    for (const char32_t c : word.toUcs4())
        folded.push_back(foldCase(c));
    Q_ASSERT(!folded.empty());
    const size_t index = words_.size();
    // A one-code-point word may be followed by anything, so every possible low byte of the second
    // code point is marked.
    if (folded.size() == 1) {
        for (size_t second = 0; second < 256; ++second)
            starts_.set(((folded[0] & 0xFF) << 8) | second);
    } else {
        starts_.set(((folded[0] & 0xFF) << 8) | (folded[1] & 0xFF));
    }
    // Inserting at the upper bound of (first, index) keeps byFirst_ sorted. Each new index is the
    // largest so far, so the word lands after earlier words with the same first code point.
    byFirst_.insert(std::ranges::upper_bound(byFirst_, std::pair{folded[0], index}), {folded[0], index});
    words_.push_back(std::move(folded));
    return index;
}

std::vector<bool> PhraseWords::findIn(QStringView text) const
{
    std::vector<bool> found(words_.size());
    // The folded code points; the string's terminating 0 gives the last one
    // a next one too.
    std::u32string folded(size_t(text.size()), U'\0');
    char32_t *out = folded.data();
    const char16_t *in = text.utf16();
    const char16_t *const end = in + text.size();
    while (in != end) {
        char32_t c = *in++;
        if (QChar::isHighSurrogate(c) && in != end && QChar::isLowSurrogate(*in))
            c = QChar::surrogateToUcs4(char16_t(c), *in++);
        *out++ = foldCase(c);
    }
    // Each surrogate pair becomes one code point, so `size` can be less than the text's length and
    // the buffer is shrunk to it.
    const size_t size = size_t(out - folded.data());
    folded.resize(size);
    const char32_t *const points = folded.data();
    for (size_t i = 0; i < size; ++i) {
        // Only the low bytes are compared, so unrelated code points can pass this test. They are
        // then rejected by the full comparison below.
        if (!starts_[((points[i] & 0xFF) << 8) | (points[i + 1] & 0xFF)])
            continue;
        const auto from = std::ranges::lower_bound(byFirst_, points[i], {}, &std::pair<char32_t, size_t>::first);
        for (auto it = from; it != byFirst_.end() && it->first == points[i]; ++it) {
            const std::u32string &word = words_[it->second];
            // compare clamps the length at the end of the text, so a word that runs past the end
            // compares unequal.
            if (!found[it->second] && folded.compare(i, word.size(), word) == 0)
                found[it->second] = true;
        }
    }
    return found;
}

}  // namespace orvik::ui
