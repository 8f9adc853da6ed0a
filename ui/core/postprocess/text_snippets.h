#pragma once
// The user's text snippets: a spoken trigger and the text it expands into,
// kept in the local store as a JSON array of {trigger, expansion} objects.

#include "ui/core/base/storage.h"

#include <QJsonArray>
#include <QList>
#include <QString>

namespace orvik::ui {

struct TextSnippet {
    QString trigger;
    QString expansion;

    bool operator==(const TextSnippet &) const = default;
};

inline constexpr qsizetype kSnippetTriggerLimit = 80;
inline constexpr qsizetype kSnippetExpansionLimit = 500;
inline constexpr qsizetype kSnippetCountLimit = 100;

// The list rules, applied on every load and save: entries that are not
// objects, or whose trimmed trigger or expansion is empty, or whose trigger
// is longer than 80 characters, are dropped; a trigger that repeats an
// earlier one in any letter case is dropped; expansions are cut to 500
// characters; the list ends after 100 entries. Lengths count UTF-16 units.
QList<TextSnippet> normaliseSnippets(const QJsonArray &entries);
QList<TextSnippet> normaliseSnippets(const QList<TextSnippet> &snippets);

QJsonArray snippetsToJson(const QList<TextSnippet> &snippets);

// Never fails: an unreadable or malformed store gives an empty list.
QList<TextSnippet> loadSnippets(const Storage &storage);
// Normalises, writes (a failing write is ignored) and returns the list kept.
QList<TextSnippet> saveSnippets(Storage &storage, const QList<TextSnippet> &snippets);

// The editor's changes. Adding appends and normalises, so a trigger that
// already exists in any case is ignored; removing drops every entry whose
// trigger equals the given one ignoring case.
QList<TextSnippet> addSnippet(const QList<TextSnippet> &snippets, const QString &trigger, const QString &expansion);
QList<TextSnippet> removeSnippet(const QList<TextSnippet> &snippets, const QString &trigger);

// The form comparing triggers: canonical composition, then case folding.
QString snippetTriggerKey(const QString &trigger);

}  // namespace orvik::ui
