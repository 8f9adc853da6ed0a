#include "ui/core/postprocess/snippet_expansion.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace orvik::ui {
namespace {

// Stands for a run of spaces or tabs inside a folded trigger; never a code point.
constexpr char32_t kBlankRun = 0xFFFFFFFF;

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t';
}

// Letters with their combining marks, and decimal digits, of any script.
bool isWordCharacter(char32_t c)
{
    return QChar::isLetter(c) || QChar::isDigit(c) || QChar::isMark(c);
}

char32_t fold(char32_t c)
{
    return QChar::toCaseFolded(c);
}

std::u32string toCodePoints(const QString &text)
{
    std::u32string points;
    points.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            points.push_back(c.unicode());
        }
    }
    return points;
}

QString fromCodePoints(const std::u32string &points)
{
    return QString::fromUcs4(points.data(), qsizetype(points.size()));
}

// The text being expanded, its folded form, and where each folded code
// point occurs (by its low byte), so that a trigger is tried only where its
// first character stands.
class Haystack {
public:
    explicit Haystack(std::u32string text) : text_(std::move(text)) { index(); }

    const std::u32string &text() const { return text_; }
    const std::u32string &folded() const { return folded_; }
    const std::vector<uint32_t> &candidates(char32_t first) const { return buckets_[first & 0xFF]; }

    void replace(std::u32string text)
    {
        text_ = std::move(text);
        index();
    }

private:
    void index()
    {
        folded_.resize(text_.size());
        for (auto &bucket : buckets_)
            bucket.clear();
        for (size_t i = 0; i < text_.size(); ++i) {
            folded_[i] = fold(text_[i]);
            buckets_[folded_[i] & 0xFF].push_back(uint32_t(i));
        }
    }

    std::u32string text_;
    std::u32string folded_;
    std::array<std::vector<uint32_t>, 256> buckets_;
};

}  // namespace

SnippetExpander::SnippetExpander(const QList<TextSnippet> &snippets)
{
    for (const TextSnippet &snippet : normaliseSnippets(snippets)) {
        const std::u32string points = toCodePoints(snippet.trigger.normalized(QString::NormalizationForm_C));
        Prepared prepared;
        for (size_t i = 0; i < points.size(); ++i) {
            if (isBlank(points[i])) {
                if (prepared.trigger.empty() || prepared.trigger.back() != kBlankRun)
                    prepared.trigger.push_back(kBlankRun);
            } else {
                prepared.trigger.push_back(fold(points[i]));
            }
        }
        prepared.startsWithWordCharacter = isWordCharacter(points.front());
        prepared.endsWithWordCharacter = isWordCharacter(points.back());
        prepared.expansion = toCodePoints(snippet.expansion);
        snippets_.push_back(std::move(prepared));
    }
    // Longest trigger first, so "addr home" wins over "addr"; equal lengths
    // keep the user's order.
    std::ranges::stable_sort(snippets_, std::greater<>(), [](const Prepared &p) { return p.trigger.size(); });
}

QString SnippetExpander::expand(const QString &input) const
{
    if (snippets_.empty() || input.isEmpty())
        return input;
    Haystack haystack(toCodePoints(input.normalized(QString::NormalizationForm_C)));
    bool changed = false;

    for (const Prepared &snippet : snippets_) {
        const std::u32string &text = haystack.text();
        const std::u32string &folded = haystack.folded();
        const size_t size = text.size();
        std::u32string output;
        size_t copiedUpTo = 0;  // text before this index is already in output
        bool replaced = false;

        for (const uint32_t start : haystack.candidates(snippet.trigger.front())) {
            if (start < copiedUpTo || folded[start] != snippet.trigger.front())
                continue;
            if (snippet.startsWithWordCharacter && start > 0 && isWordCharacter(text[start - 1]))
                continue;
            size_t at = start;
            bool matched = true;
            for (const char32_t want : snippet.trigger) {
                if (want == kBlankRun) {
                    if (at >= size || !isBlank(text[at])) {
                        matched = false;
                        break;
                    }
                    while (at < size && isBlank(text[at]))
                        ++at;
                } else if (at < size && folded[at] == want) {
                    ++at;
                } else {
                    matched = false;
                    break;
                }
            }
            if (!matched || (snippet.endsWithWordCharacter && at < size && isWordCharacter(text[at])))
                continue;
            output.append(text, copiedUpTo, start - copiedUpTo);
            output.append(snippet.expansion);
            copiedUpTo = at;
            replaced = true;
        }
        if (replaced) {
            output.append(text, copiedUpTo);
            haystack.replace(std::move(output));
            changed = true;
        }
    }
    return changed ? fromCodePoints(haystack.text()) : input;
}

QString expandSnippets(const QString &text, const QList<TextSnippet> &snippets)
{
    return SnippetExpander(snippets).expand(text);
}

}  // namespace orvik::ui
