/*
 * Resolves a window snapshot to a suggestion in a fixed priority: keyboard input type first, then
 * title patterns in catalogue order, then the bundle, package and process identifiers. A fallback
 * row is returned only when no identifier finds a non-fallback row. lookupWithUserRules tries the
 * user's regexes first, then falls through to lookupApp. Catalogue matches go through fromEntry,
 * which attaches the English "because" caption. Input-type and unknown results carry no caption.
 */
#include "ui/features/catalogue/app_lookup.h"

#include "ui/features/catalogue/app_index.h"
#include "ui/i18n/translator.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace orvik::ui {
namespace {

// Fields where a suggestion would be out of place (secrets, numbers, URLs).
constexpr const char *kSuppressingInputTypes[] = {
    "password", "securePassword", "phonePad", "numberPad", "decimalPad", "numbersAndPunctuation", "namePhonePad",
    "URL",      "urlAddress",     "number",   "phone",     "datetime",
};

struct SuggestingInputType {
    const char *type;
    const char *preset;
};
constexpr SuggestingInputType kSuggestingInputTypes[] = {
    {"emailAddress", "email"},
    {"email", "email"},
    {"twitter", "tweet"},
};

std::optional<AppLookupResult> matchInputType(const WindowSnapshot &snapshot)
{
    // The iOS keyboard type is checked before the Android label, and empty values are skipped. For
    // each value, the suppressing list is checked before the suggesting list.
    for (const QString &type : {snapshot.iosKeyboardType, snapshot.androidInputTypeLabel}) {
        if (type.isEmpty())
            continue;
        for (const char *suppressing : kSuppressingInputTypes) {
            if (type == QLatin1StringView(suppressing))
                return AppLookupResult{.appKey = QStringLiteral("suppressed"),
                                       .matchedBy = QStringLiteral("input_type")};
        }
        for (const auto &suggesting : kSuggestingInputTypes) {
            if (type == QLatin1StringView(suggesting.type)) {
                // The key embeds the raw type. For example, "emailAddress" gives
                // "input_type:emailAddress" with the preset "email" and no entry or caption.
                return AppLookupResult{
                    .appKey = QStringLiteral("input_type:") + type,
                    .suggest = {QString::fromLatin1(suggesting.preset)},
                    .matchedBy = QStringLiteral("input_type"),
                };
            }
        }
    }
    return std::nullopt;
}

AppLookupResult fromEntry(const AppEntry &entry, const char *matchedBy)
{
    return {
        .appKey = entry.key,
        .entry = &entry,
        .suggest = entry.suggest,
        .caption = becauseYoureIn(entry.caption),
        .matchedBy = QString::fromLatin1(matchedBy),
    };
}

const AppEntry *find(const QHash<QString, const AppEntry *> &map, const QString &identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    // Index keys were lower-cased when built, so the identifier is lower-cased before lookup. An
    // empty identifier never matches.
    return map.value(identifier.toLower(), nullptr);
}

}  // namespace

WindowSnapshot WindowSnapshot::fromJson(const QJsonObject &context)
{
    // A missing or non-string value becomes an empty QString.
    const auto text = [&](const char *key) { return context.value(QLatin1StringView(key)).toString(); };
    return {
        .rawProcess = text("rawProcess"),
        .rawBundle = text("rawBundle"),
        .rawPackage = text("rawPackage"),
        .rawTitle = text("rawTitle"),
        .iosKeyboardType = text("iosKeyboardType"),
        .androidInputTypeLabel = text("androidInputTypeLabel"),
    };
}

QJsonObject AppLookupResult::toJson() const
{
    return {
        {QStringLiteral("appKey"), appKey},
        {QStringLiteral("suggest"), QJsonArray::fromStringList(suggest)},
        {QStringLiteral("caption"), caption ? QJsonValue(*caption) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("matchedBy"), matchedBy},
    };
}

AppLookupResult unknownLookupResult()
{
    return {.appKey = QStringLiteral("unknown"), .matchedBy = QStringLiteral("unknown")};
}

QString becauseYoureIn(const QString &caption)
{
    // Kept in English with the lookup; the picker shows it in the interface language.
    return i18n::fillTemplate(i18n::englishText(QStringLiteral("rewrite.because")), QStringLiteral("{caption}"),
                              caption);
}

AppLookupResult lookupApp(const WindowSnapshot &snapshot)
{
    return lookupApp(snapshot, appIndex());
}

AppLookupResult lookupApp(const WindowSnapshot &snapshot, const AppIndex &index)
{
    if (auto byInputType = matchInputType(snapshot))
        return *byInputType;

    // A blank or whitespace-only title skips every matcher. The first matching pattern in
    // catalogue order wins, even if its row is a fallback row.
    if (!snapshot.rawTitle.trimmed().isEmpty()) {
        const QString folded = snapshot.rawTitle.toCaseFolded();
        for (const TitleMatcher &matcher : index.titleMatchers) {
            if (matcher.matches(snapshot.rawTitle, folded))
                return fromEntry(*matcher.entry, "title");
        }
    }

    // A fallback row found here is held back until package and process have also failed to find a
    // non-fallback row. For example, a fallback browser bundle loses to a non-fallback process
    // match.
    const AppEntry *bundle = find(index.byBundle, snapshot.rawBundle);
    if (bundle && !bundle->fallback)
        return fromEntry(*bundle, "bundle");
    const AppEntry *package = find(index.byPackage, snapshot.rawPackage);
    if (package && !package->fallback)
        return fromEntry(*package, "package");
    const AppEntry *process = find(index.byProcess, snapshot.rawProcess);
    if (process && !process->fallback)
        return fromEntry(*process, "process");

    // Only weak rows are left: a browser with a title no site rule knows.
    if (bundle)
        return fromEntry(*bundle, "bundle");
    if (package)
        return fromEntry(*package, "package");
    if (process)
        return fromEntry(*process, "process");
    return unknownLookupResult();
}

AppLookupResult lookupWithUserRules(const WindowSnapshot &snapshot, const QList<AppUserRule> &rules)
{
    QStringList parts;
    for (const QString &part : {snapshot.rawProcess, snapshot.rawBundle, snapshot.rawPackage, snapshot.rawTitle}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    // Non-empty fields are joined with '|', so one user regex can match any field. For example,
    // process "editor" plus title "notes" gives "editor|notes".
    const QString joined = parts.join(QLatin1Char('|'));
    if (!joined.isEmpty()) {
        for (const AppUserRule &rule : rules) {
            // Each pattern is compiled on every call, ignoring case. An invalid pattern is skipped
            // rather than failing the whole lookup.
            const QRegularExpression pattern(rule.matchRegex, QRegularExpression::CaseInsensitiveOption);
            if (!pattern.isValid())
                continue;
            if (pattern.match(joined).hasMatch()) {
                // A user rule reports "title" as matchedBy whichever field it matched, and it sets
                // no entry.
                return {
                    .appKey = QStringLiteral("user:") + rule.id,
                    .suggest = rule.suggest,
                    .caption = becauseYoureIn(rule.label),
                    .matchedBy = QStringLiteral("title"),
                };
            }
        }
    }
    // The input-type check runs inside lookupApp, so a matching user rule takes precedence over
    // it.
    return lookupApp(snapshot);
}

}  // namespace orvik::ui
