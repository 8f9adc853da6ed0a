#pragma once
// The custom dictionary: the user's names and terms (sent with every
// transcription as a spelling hint) and the category tag of each, kept in
// the local store; plus the text formats of import and export.

#include "ui/core/base/storage.h"

#include <QJsonArray>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

namespace orvik::ui {

inline constexpr qsizetype kDictionaryTermLimit = 80;  // UTF-16 units, after trimming
inline constexpr qsizetype kDictionaryCountLimit = 100;

// The four category names a term can be tagged with.
QStringList dictionaryCategories();

// The key a term is compared and tagged under: its locale-aware lower case.
QString dictionaryTermKey(const QString &term, const QLocale &locale = QLocale());

// Skips non-texts; trims; skips empty terms and terms longer than 80
// characters; skips a term whose lower-case form was already taken (the first
// spelling wins); stops after 100 terms.
QStringList normaliseTerms(const QJsonArray &terms, const QLocale &locale = QLocale());
QStringList normaliseTerms(const QStringList &terms, const QLocale &locale = QLocale());

// Never fails: missing, unreadable or non-array storage gives an empty list.
// Entries are trimmed and filtered like normaliseTerms, but repeats are kept.
QStringList loadTerms(const Storage &storage);
// Normalises and writes (a failing write is ignored); returns the list kept.
QStringList saveTerms(Storage &storage, const QStringList &terms, const QLocale &locale = QLocale());

// Lower-case term → category name. Missing or unparsable storage reads as
// empty; entries that are not one of the four categories are skipped.
QMap<QString, QString> loadCategories(const Storage &storage);
void saveCategories(Storage &storage, const QMap<QString, QString> &categories);

struct DictionaryState {
    QStringList terms;
    QMap<QString, QString> categories;

    bool operator==(const DictionaryState &) const = default;
};

// Adds a term (a blank one changes nothing) and tags it, re-tagging the
// listed spelling when the term is already there in another letter case. A
// term that does not fit into a full list is neither added nor tagged.
DictionaryState addTerm(const DictionaryState &state, const QString &term, const QString &category,
                        const QLocale &locale = QLocale());
// Drops every entry equal to the term exactly, and its tag.
DictionaryState removeTerm(const DictionaryState &state, const QString &term, const QLocale &locale = QLocale());

// The lines of an imported text file: split on runs of carriage returns and
// line feeds, trimmed, blank lines dropped.
QStringList splitImportedLines(const QString &fileText);
// The list after importing a file: existing terms keep their place, new ones
// follow in file order until the list is full; overlong lines are skipped.
QStringList importTerms(const QStringList &terms, const QString &fileText, const QLocale &locale = QLocale());

// The export file "orvik-dictionary.txt": the terms separated by single line
// feeds, without a trailing one.
inline constexpr QLatin1StringView kDictionaryExportFileName{"orvik-dictionary.txt"};
QString exportTermsText(const QStringList &terms);

// The terms whose lower-case form contains the lower-case filter; a blank
// filter shows all.
QStringList filterTerms(const QStringList &terms, const QString &filter, const QLocale &locale = QLocale());

}  // namespace orvik::ui
