/*
 * Pure functions over two stored values: a JSON array of terms, and a JSON object from lower-case
 * term key to category name. normalise is the shared filter behind normaliseTerms, saveTerms,
 * addTerm and importTerms. It trims, applies the length limit, de-duplicates case-insensitively
 * keeping the first spelling, and caps the list at 100. loadTerms trims and filters but keeps
 * repeats. addTerm and removeTerm return a new state and leave their input untouched. Categories
 * are stored separately and are not checked against the term list when loaded.
 */
#include "ui/features/dictionary/custom_dictionary.h"

#include "ui/core/base/storage_keys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace orvik::ui {
namespace {
bool fitsLimit(const QString &trimmed)
{
    return !trimmed.isEmpty() && trimmed.size() <= kDictionaryTermLimit;
}

QStringList normalise(const QStringList &candidates, const QLocale &locale)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &candidate : candidates) {
        // The cap is tested before each candidate, so everything after the hundredth kept term is
        // ignored, blank or not.
        if (kept.size() >= kDictionaryCountLimit)
            break;
        const QString term = candidate.trimmed();
        if (!fitsLimit(term))
            continue;
        // "API" and "api" share the key "api"; whichever comes first is kept and the later one
        // skipped.
        const QString key = dictionaryTermKey(term, locale);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(term);
    }
    return kept;
}

QStringList textsOf(const QJsonArray &values)
{
    QStringList texts;
    for (const QJsonValue &value : values) {
        // Non-string entries are dropped silently: [1, "x"] gives ["x"].
        if (value.isString())
            texts.append(value.toString());
    }
    return texts;
}

}  // namespace

QStringList dictionaryCategories()
{
    return {QStringLiteral("Technical"), QStringLiteral("Medical"), QStringLiteral("Personal"),
            QStringLiteral("Other")};
}

QString dictionaryTermKey(const QString &term, const QLocale &locale)
{
    return locale.toLower(term);
}

QStringList normaliseTerms(const QJsonArray &terms, const QLocale &locale)
{
    return normalise(textsOf(terms), locale);
}

QStringList normaliseTerms(const QStringList &terms, const QLocale &locale)
{
    return normalise(terms, locale);
}

QStringList loadTerms(const Storage &storage)
{
    const std::optional<QString> stored = storage.getItem(keys::kCustomDictionary);
    if (!stored)
        return {};
    // Invalid JSON yields a null document, which is not an array, so the list reads as empty.
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    if (!doc.isArray())
        return {};
    QStringList terms;
    for (const QString &text : textsOf(doc.array())) {
        if (terms.size() >= kDictionaryCountLimit)
            break;
        const QString term = text.trimmed();
        if (fitsLimit(term))
            terms.append(term);
    }
    return terms;
}

QStringList saveTerms(Storage &storage, const QStringList &terms, const QLocale &locale)
{
    const QStringList kept = normaliseTerms(terms, locale);
    storage.setItem(keys::kCustomDictionary,
                    QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(kept)).toJson(QJsonDocument::Compact)));
    return kept;
}

QMap<QString, QString> loadCategories(const Storage &storage)
{
    QMap<QString, QString> categories;
    const std::optional<QString> stored = storage.getItem(keys::kDictionaryCategories);
    if (!stored)
        return categories;
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    if (!doc.isObject())
        return categories;
    const QStringList known = dictionaryCategories();
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // toString() of a non-string value is empty and matches no category, so such entries are
        // skipped too.
        if (known.contains(it.value().toString()))
            categories.insert(it.key(), it.value().toString());
    }
    return categories;
}

void saveCategories(Storage &storage, const QMap<QString, QString> &categories)
{
    QJsonObject object;
    for (auto it = categories.cbegin(); it != categories.cend(); ++it)
        object.insert(it.key(), it.value());
    storage.setItem(keys::kDictionaryCategories,
                    QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

DictionaryState addTerm(const DictionaryState &state, const QString &term, const QString &category,
                        const QLocale &locale)
{
    const QString trimmed = term.trimmed();
    if (trimmed.isEmpty())
        return state;
    DictionaryState next = state;
    // The new term goes last, so an existing spelling wins: with "Api" listed, adding "API" keeps
    // "Api" and only retags key "api".
    next.terms = normaliseTerms(QStringList(state.terms) << trimmed, locale);
    // Tag only what the list holds: a full list takes no new term, and its
    // tag would be left over.
    const QString key = dictionaryTermKey(trimmed, locale);
    for (const QString &listed : next.terms) {
        if (dictionaryTermKey(listed, locale) == key) {
            next.categories.insert(key, category);
            break;
        }
    }
    return next;
}

DictionaryState removeTerm(const DictionaryState &state, const QString &term, const QLocale &locale)
{
    DictionaryState next = state;
    // removeAll matches case-sensitively while the tag is removed by lower-case key, so removing
    // "api" when "Api" is listed keeps the term but drops its tag.
    next.terms.removeAll(term);
    next.categories.remove(dictionaryTermKey(term, locale));
    return next;
}

QStringList splitImportedLines(const QString &fileText)
{
    // Compiled once; a run such as "\r\n\r\n" is a single separator, and empty pieces at either
    // end are dropped by the check below.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QStringList lines;
    for (const QString &line : fileText.split(lineBreaks)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

QStringList importTerms(const QStringList &terms, const QString &fileText, const QLocale &locale)
{
    // Existing terms come first, so they keep their places and win any case-insensitive clash with
    // imported lines.
    return normaliseTerms(terms + splitImportedLines(fileText), locale);
}

QString exportTermsText(const QStringList &terms)
{
    // join puts no line feed after the last term; an empty list gives an empty text.
    return terms.join(u'\n');
}

QStringList filterTerms(const QStringList &terms, const QString &filter, const QLocale &locale)
{
    // Lower-cased with the same locale as the terms, so matching ignores letter case: filter "ap"
    // shows "API".
    const QString needle = locale.toLower(filter.trimmed());
    if (needle.isEmpty())
        return terms;
    QStringList shown;
    for (const QString &term : terms) {
        if (locale.toLower(term).contains(needle))
            shown.append(term);
    }
    return shown;
}

}  // namespace orvik::ui
