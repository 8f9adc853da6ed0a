/*
 * Compiles the catalogue rows into an AppIndex made of lower-cased identifier hashes plus one
 * TitleMatcher per title pattern, in row order. A pattern with no regex special characters also
 * gets a literal, so matching can use a substring search instead of the regex. appIndex builds the
 * index over appEntries once, on its first call. The index stores pointers into the rows, so those
 * rows must outlive it.
 */
#include "ui/features/catalogue/app_index.h"

namespace orvik::ui {
namespace {

// Returns true only for a non-empty source that has none of the regex metacharacters. For example,
// "inbox" passes, but "mail|inbox" and "" do not.
bool isPlainText(const QString &source)
{
    static const QString kSpecial = QStringLiteral("\\^$.|?*+()[]{}");
    for (const QChar c : source) {
        if (kSpecial.contains(c))
            return false;
    }
    return !source.isEmpty();
}

}  // namespace

bool TitleMatcher::matches(const QString &title, const QString &folded) const
{
    if (literal.isEmpty())
        return pattern.match(title).hasMatch();
    // A case-insensitive literal was stored case-folded, so it is compared with the caller's
    // folded title. A case-sensitive literal is compared with the raw title. Sources that are not
    // plain text have an empty literal and fall back to the compiled regex.
    return literalCaseSensitive ? title.contains(literal) : folded.contains(literal);
}

AppIndex buildAppIndex(std::span<const AppEntry> entries)
{
    AppIndex index;
    for (const AppEntry &entry : entries) {
        index.byKey.insert(entry.key, &entry);
        for (const QString &name : entry.processes)
            index.byProcess.insert(name.toLower(), &entry);
        for (const QString &bundle : entry.bundles)
            index.byBundle.insert(bundle.toLower(), &entry);
        for (const QString &package : entry.packages)
            index.byPackage.insert(package.toLower(), &entry);
        for (const TitlePattern &title : entry.titlePatterns) {
            QRegularExpression pattern(title.source, title.caseSensitive ? QRegularExpression::NoPatternOption
                                                                         : QRegularExpression::CaseInsensitiveOption);
            // Each pattern is compiled and optimized once, here, instead of on every lookup.
            pattern.optimize();
            TitleMatcher matcher{.pattern = std::move(pattern), .entry = &entry};
            if (isPlainText(title.source)) {
                matcher.literal = title.caseSensitive ? title.source : title.source.toCaseFolded();
                matcher.literalCaseSensitive = title.caseSensitive;
            }
            index.titleMatchers.push_back(std::move(matcher));
        }
    }
    return index;
}

const AppIndex &appIndex()
{
    static const AppIndex index = buildAppIndex(appEntries());
    return index;
}

}  // namespace orvik::ui
