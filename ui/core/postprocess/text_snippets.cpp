/*
 * Reads, stores and edits the user's snippet list, and every path goes through `normalise`. That
 * function trims each entry, drops entries that are empty or have a trigger over the limit, drops
 * repeated triggers by snippetTriggerKey, and cuts long expansions. loadSnippets parses the stored
 * JSON before normalising it. saveSnippets normalises first and writes only what it keeps.
 * addSnippet appends and normalises again, and removeSnippet filters by the same trigger key.
 */
#include "ui/core/postprocess/text_snippets.h"

#include "ui/core/base/storage_keys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace orvik::ui {
namespace {
// Cuts to at most `limit` UTF-16 units without splitting a surrogate pair.
QString cut(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    // For example, with a limit of 500, if unit 499 is a high surrogate the cut ends at 499, so
    // the pair is dropped whole.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.first(end);
}

// Applies the list rules to candidates already read as text pairs.
template <typename Entries, typename Read> QList<TextSnippet> normalise(const Entries &entries, Read read)
{
    QList<TextSnippet> result;
    QSet<QString> seen;
    for (const auto &entry : entries) {
        // The count is of entries kept, so entries that are skipped do not use up the limit.
        if (result.size() >= kSnippetCountLimit)
            break;
        const std::optional<TextSnippet> candidate = read(entry);
        if (!candidate)
            continue;
        // The trimmed forms are what is checked, compared and stored. The expansion is cut only
        // after trimming.
        const QString trigger = candidate->trigger.trimmed();
        const QString expansion = candidate->expansion.trimmed();
        if (trigger.isEmpty() || expansion.isEmpty() || trigger.size() > kSnippetTriggerLimit)
            continue;
        const QString key = snippetTriggerKey(trigger);
        // The first entry with a given key wins. With "Hello" followed by "hello", the second is
        // dropped.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append({trigger, cut(expansion, kSnippetExpansionLimit)});
    }
    return result;
}

}  // namespace

QString snippetTriggerKey(const QString &trigger)
{
    // Composing first makes a precomposed "é" and an "e" followed by a combining accent give the
    // same key.
    return trigger.normalized(QString::NormalizationForm_C).toCaseFolded();
}

QList<TextSnippet> normaliseSnippets(const QJsonArray &entries)
{
    return normalise(entries, [](const QJsonValue &value) -> std::optional<TextSnippet> {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        // A member that is not text counts as empty.
        return TextSnippet{object.value(QStringLiteral("trigger")).toString(),
                           object.value(QStringLiteral("expansion")).toString()};
    });
}

QList<TextSnippet> normaliseSnippets(const QList<TextSnippet> &snippets)
{
    return normalise(snippets, [](const TextSnippet &s) { return std::optional<TextSnippet>(s); });
}

QJsonArray snippetsToJson(const QList<TextSnippet> &snippets)
{
    QJsonArray array;
    for (const TextSnippet &s : snippets)
        array.append(QJsonObject{{QStringLiteral("trigger"), s.trigger}, {QStringLiteral("expansion"), s.expansion}});
    return array;
}

QList<TextSnippet> loadSnippets(const Storage &storage)
{
    const std::optional<QString> stored = storage.getItem(keys::kTextSnippets);
    if (!stored)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    // Unparsable text gives a null document, which is not an array, so it falls into the empty
    // result too.
    if (!doc.isArray())
        return {};
    return normaliseSnippets(doc.array());
}

QList<TextSnippet> saveSnippets(Storage &storage, const QList<TextSnippet> &snippets)
{
    QList<TextSnippet> kept = normaliseSnippets(snippets);
    storage.setItem(keys::kTextSnippets,
                    QString::fromUtf8(QJsonDocument(snippetsToJson(kept)).toJson(QJsonDocument::Compact)));
    return kept;
}

QList<TextSnippet> addSnippet(const QList<TextSnippet> &snippets, const QString &trigger, const QString &expansion)
{
    QList<TextSnippet> extended = snippets;
    extended.append({trigger, expansion});
    // Normalising keeps the first of any duplicates, so if the new trigger repeats an existing one
    // the new entry is the one dropped.
    return normaliseSnippets(extended);
}

QList<TextSnippet> removeSnippet(const QList<TextSnippet> &snippets, const QString &trigger)
{
    const QString key = snippetTriggerKey(trigger);
    QList<TextSnippet> kept;
    for (const TextSnippet &s : snippets) {
        // Every entry whose key matches is removed, not just the first one.
        if (snippetTriggerKey(s.trigger) != key)
            kept.append(s);
    }
    return kept;
}

}  // namespace orvik::ui
