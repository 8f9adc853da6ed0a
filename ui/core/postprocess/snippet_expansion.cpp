#include "ui/core/postprocess/snippet_expansion.h"

#include "ui/core/postprocess/spoken_phrase.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvik::ui {
namespace {

// Stands for a run of spaces or tabs among folded elements; never a code point.
constexpr char32_t kBlankRun = 0xFFFFFFFF;
constexpr uint32_t kNoSlot = 0xFFFFFFFF;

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
    return foldCase(c);
}

// Pairs of surrogates become one code point; a lone one stays as it is.
std::u32string toCodePoints(const QString &text)
{
    std::u32string points(size_t(text.size()), U'\0');
    char32_t *out = points.data();
    const char16_t *in = QStringView(text).utf16();
    const char16_t *const end = in + text.size();
    while (in != end) {
        char32_t c = *in++;
        if (QChar::isHighSurrogate(c) && in != end && QChar::isLowSurrogate(*in))
            c = QChar::surrogateToUcs4(char16_t(c), *in++);
        *out++ = c;
    }
    points.resize(size_t(out - points.data()));
    return points;
}

QString fromCodePoints(std::u32string_view points)
{
    return QString::fromUcs4(points.data(), qsizetype(points.size()));
}

// How a run of spaces and tabs is written down: a lone space or tab as
// itself, a longer run by its number among the runs kept aside, with a mark
// telling whether the prepared list or the expansion run keeps it.
constexpr char32_t kSearchRun = 0x40000000;
constexpr char32_t kPreparedRun = 0x80000000;
constexpr char32_t kRunNumber = 0x3FFFFFFF;

struct BlankRuns {
    std::u32string characters;
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // (offset, length) in characters

    char32_t add(std::u32string_view run, char32_t mark)
    {
        runs.push_back({uint32_t(characters.size()), uint32_t(run.size())});
        characters.append(run);
        return mark | char32_t(runs.size() - 1);
    }

    std::u32string_view at(char32_t written) const
    {
        const auto [offset, length] = runs[written & kRunNumber];
        return std::u32string_view(characters).substr(offset, length);
    }
};

// A text as triggers see it: one element per character, folded to one case,
// except that each run of spaces and tabs is a single element, so a trigger
// matches exactly where it equals a stretch of elements; and beside each
// element the character as written (or how its run of blanks is written).
// A trigger neither starts nor ends with a blank, so a match always covers
// whole elements.
struct FoldedText {
    std::u32string elements;
    std::u32string written;

    // Reads a whole text; longer runs of blanks go to `runs` under `mark`.
    FoldedText(const std::u32string &points, BlankRuns &runs, char32_t mark)
    {
        elements.resize(points.size());
        written.resize(points.size());
        size_t count = 0;
        for (size_t i = 0; i < points.size();) {
            const char32_t c = points[i];
            if (!isBlank(c)) {
                elements[count] = fold(c);
                written[count++] = c;
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < points.size() && isBlank(points[end]))
                ++end;
            elements[count] = kBlankRun;
            written[count++] = end - i == 1 ? c : runs.add(std::u32string_view(points).substr(i, end - i), mark);
            i = end;
        }
        elements.resize(count);
        written.resize(count);
    }
    FoldedText() = default;

    void clear()
    {
        elements.clear();
        written.clear();
    }
};

}  // namespace

struct SnippetExpander::Prepared {
    struct Snippet {
        std::u32string trigger;  // folded elements
        FoldedText expansion;
        // The expansion's elements that begin some trigger: (index, slot).
        std::vector<std::pair<uint32_t, uint32_t>> expansionFirsts;
        uint32_t slot = 0;  // of the trigger's first element
        bool startsWithWordCharacter = false;
        bool endsWithWordCharacter = false;
    };
    std::vector<Snippet> snippets;  // longest trigger first
    BlankRuns runs;                 // the expansions' longer runs of blanks
    // The distinct first elements of the triggers, sorted; an element's slot
    // is its index here. `lastUse` is the last snippet looking for each.
    std::vector<char32_t> firsts;
    std::vector<size_t> lastUse;
    std::array<bool, 256> firstLowBytes{};  // a quick "certainly not" before the search

    uint32_t slotOf(char32_t element) const
    {
        if (!firstLowBytes[element & 0xFF])
            return kNoSlot;
        const auto found = std::ranges::lower_bound(firsts, element);
        return found != firsts.end() && *found == element ? uint32_t(found - firsts.begin()) : kNoSlot;
    }
};

namespace {

using Prepared = SnippetExpander::Prepared;
using Match = std::pair<uint32_t, uint32_t>;  // element range

// One expansion run: the text so far and, for each trigger's first element,
// where it stands in it, so that a snippet is tried only where it can begin.
// Each snippet applies to the result of the one before; when one replaces
// something, the next text is put together from the unchanged stretches and
// the prepared expansion, without folding anything again.
class SnippetSearch {
public:
    SnippetSearch(const Prepared &prepared, const std::u32string &points)
        : prepared_(prepared), current_(points, runs_, kSearchRun), positions_(prepared.firsts.size()),
          nextPositions_(prepared.firsts.size()), cursors_(prepared.firsts.size()), followers_(prepared.firsts.size()),
          followersKnown_(prepared.firsts.size())
    {
        for (size_t i = 0; i < current_.elements.size(); ++i) {
            const uint32_t slot = prepared.slotOf(current_.elements[i]);
            if (slot != kNoSlot)
                positions_[slot].push_back(uint32_t(i));
        }
    }

    // Applies every snippet in turn; false when none matched.
    bool run()
    {
        bool changed = false;
        for (size_t index = 0; index < prepared_.snippets.size(); ++index) {
            findMatches(prepared_.snippets[index]);
            if (!matches_.empty()) {
                replaceMatches(index);
                changed = true;
            }
        }
        return changed;
    }

    std::u32string text() const
    {
        std::u32string text;
        text.reserve(current_.written.size() + runs_.characters.size() + prepared_.runs.characters.size());
        for (size_t i = 0; i < current_.elements.size(); ++i) {
            const char32_t written = current_.written[i];
            if (current_.elements[i] != kBlankRun || written < kSearchRun)
                text.push_back(written);
            else
                text.append(runOf(written));
        }
        return text;
    }

private:
    std::u32string_view runOf(char32_t written) const
    {
        return (written & kPreparedRun) ? prepared_.runs.at(written) : runs_.at(written);
    }

    bool isWordElement(size_t element) const
    {
        return current_.elements[element] != kBlankRun && isWordCharacter(current_.written[element]);
    }

    static uint64_t bit(char32_t element) { return uint64_t(1) << (element & 63); }

    // What follows the first elements of a slot, loosely: a trigger whose
    // second element is not among them cannot match anywhere, which spares
    // going through the places of a common first letter for every snippet
    // that starts with it.
    uint64_t followers(uint32_t slot)
    {
        if (!followersKnown_[slot]) {
            uint64_t mask = 0;
            for (const uint32_t position : positions_[slot]) {
                if (position + 1 < current_.elements.size())
                    mask |= bit(current_.elements[position + 1]);
            }
            followers_[slot] = mask;
            followersKnown_[slot] = true;
        }
        return followers_[slot];
    }

    void findMatches(const Prepared::Snippet &snippet)
    {
        matches_.clear();
        const std::u32string &trigger = snippet.trigger;
        const std::u32string &elements = current_.elements;
        const size_t length = trigger.size();
        if (length > 1 && !(followers(snippet.slot) & bit(trigger[1])))
            return;
        uint32_t next = 0;  // a match may not begin inside the previous one
        for (const uint32_t start : positions_[snippet.slot]) {
            if (start < next)
                continue;
            if (start + length > elements.size())
                break;
            // The first element is equal by the slot; the last one tells
            // most near misses apart at once.
            if (elements[start + length - 1] != trigger.back() ||
                !std::equal(trigger.begin() + 1, trigger.end(), elements.begin() + start + 1))
                continue;
            if (snippet.startsWithWordCharacter && start > 0 && isWordElement(start - 1))
                continue;
            if (snippet.endsWithWordCharacter && start + length < elements.size() && isWordElement(start + length))
                continue;
            matches_.push_back({start, uint32_t(start + length)});
            next = uint32_t(start + length);
        }
    }

    void replaceMatches(size_t index)
    {
        const Prepared::Snippet &snippet = prepared_.snippets[index];
        next_.clear();
        // Only the first elements later snippets look for are kept track of.
        active_.clear();
        for (uint32_t slot = 0; slot < prepared_.lastUse.size(); ++slot) {
            if (prepared_.lastUse[slot] > index) {
                active_.push_back(slot);
                nextPositions_[slot].clear();
                cursors_[slot] = 0;
            }
        }
        size_t from = 0;
        for (const auto &[start, end] : matches_) {
            copyPart(from, start);
            appendExpansion(snippet, index);
            from = end;
        }
        copyPart(from, current_.elements.size());
        std::swap(current_, next_);
        for (const uint32_t slot : active_) {
            std::swap(positions_[slot], nextPositions_[slot]);
            followersKnown_[slot] = false;
        }
    }

    // Appends elements [from, to) of `source` to the next text. A run of
    // blanks meeting one already at the end joins it. Returns the amount to
    // add to a source element index to get its index in the next text.
    std::ptrdiff_t appendPart(const FoldedText &source, size_t from, size_t to)
    {
        if (from == to)
            return 0;
        const size_t joined =
            !next_.elements.empty() && next_.elements.back() == kBlankRun && source.elements[from] == kBlankRun;
        if (joined) {
            std::u32string run(runText(next_.written.back()));
            run += runText(source.written[from]);
            next_.written.back() = runs_.add(run, kSearchRun);
        }
        const std::ptrdiff_t shift = std::ptrdiff_t(next_.elements.size()) - std::ptrdiff_t(from + joined);
        next_.elements.append(source.elements, from + joined, to - from - joined);
        next_.written.append(source.written, from + joined, to - from - joined);
        return shift;
    }

    std::u32string runText(char32_t written) const
    {
        return written < kSearchRun ? std::u32string(1, written) : std::u32string(runOf(written));
    }

    void copyPart(size_t from, size_t to)
    {
        const std::ptrdiff_t shift = appendPart(current_, from, to);
        for (const uint32_t slot : active_) {
            const std::vector<uint32_t> &old = positions_[slot];
            // Places before `from` lie inside a replaced match.
            const auto first = std::lower_bound(old.begin() + std::ptrdiff_t(cursors_[slot]), old.end(), from);
            const auto last = std::lower_bound(first, old.end(), to);
            std::vector<uint32_t> &kept = nextPositions_[slot];
            const size_t count = kept.size();
            kept.resize(count + size_t(last - first));
            std::transform(first, last, kept.begin() + std::ptrdiff_t(count),
                           [shift](uint32_t position) { return uint32_t(position + shift); });
            cursors_[slot] = size_t(last - old.begin());
        }
    }

    void appendExpansion(const Prepared::Snippet &snippet, size_t index)
    {
        const std::ptrdiff_t shift = appendPart(snippet.expansion, 0, snippet.expansion.elements.size());
        for (const auto &[element, slot] : snippet.expansionFirsts) {
            if (prepared_.lastUse[slot] > index)
                nextPositions_[slot].push_back(uint32_t(element + shift));
        }
    }

    const Prepared &prepared_;
    BlankRuns runs_;  // longer runs of blanks of this text and of joins
    FoldedText current_;
    FoldedText next_;
    std::vector<std::vector<uint32_t>> positions_;
    std::vector<std::vector<uint32_t>> nextPositions_;
    std::vector<size_t> cursors_;
    std::vector<uint64_t> followers_;
    std::vector<bool> followersKnown_;
    std::vector<uint32_t> active_;
    std::vector<Match> matches_;
};

}  // namespace

SnippetExpander::SnippetExpander(const QList<TextSnippet> &snippets)
{
    auto prepared = std::make_shared<Prepared>();
    for (const TextSnippet &snippet : normaliseSnippets(snippets)) {
        const std::u32string points = toCodePoints(snippet.trigger.normalized(QString::NormalizationForm_C));
        Prepared::Snippet prepared_snippet;
        for (const char32_t c : points) {
            if (!isBlank(c))
                prepared_snippet.trigger.push_back(fold(c));
            else if (prepared_snippet.trigger.empty() || prepared_snippet.trigger.back() != kBlankRun)
                prepared_snippet.trigger.push_back(kBlankRun);
        }
        prepared_snippet.startsWithWordCharacter = isWordCharacter(points.front());
        prepared_snippet.endsWithWordCharacter = isWordCharacter(points.back());
        prepared_snippet.expansion = FoldedText(toCodePoints(snippet.expansion), prepared->runs, kPreparedRun);
        prepared->snippets.push_back(std::move(prepared_snippet));
    }
    // Longest trigger first, so "addr home" wins over "addr"; equal lengths
    // keep the user's order.
    std::ranges::stable_sort(prepared->snippets, std::greater<>(),
                             [](const Prepared::Snippet &s) { return s.trigger.size(); });

    for (const Prepared::Snippet &s : prepared->snippets)
        prepared->firsts.push_back(s.trigger.front());
    std::ranges::sort(prepared->firsts);
    const auto [last, end] = std::ranges::unique(prepared->firsts);
    prepared->firsts.erase(last, end);
    for (const char32_t first : prepared->firsts)
        prepared->firstLowBytes[first & 0xFF] = true;
    prepared->lastUse.assign(prepared->firsts.size(), 0);
    for (size_t i = 0; i < prepared->snippets.size(); ++i) {
        Prepared::Snippet &s = prepared->snippets[i];
        s.slot = prepared->slotOf(s.trigger.front());
        prepared->lastUse[s.slot] = i;
        for (size_t e = 0; e < s.expansion.elements.size(); ++e) {
            const uint32_t slot = prepared->slotOf(s.expansion.elements[e]);
            if (slot != kNoSlot)
                s.expansionFirsts.push_back({uint32_t(e), slot});
        }
    }
    prepared_ = std::move(prepared);
}

bool SnippetExpander::isEmpty() const
{
    return prepared_->snippets.empty();
}

QString SnippetExpander::expand(const QString &input) const
{
    if (prepared_->snippets.empty() || input.isEmpty())
        return input;
    SnippetSearch search(*prepared_, toCodePoints(input.normalized(QString::NormalizationForm_C)));
    return search.run() ? fromCodePoints(search.text()) : input;
}

QString expandSnippets(const QString &text, const QList<TextSnippet> &snippets)
{
    return SnippetExpander(snippets).expand(text);
}

}  // namespace orvik::ui
