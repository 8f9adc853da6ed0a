// The custom dictionary's data: normalising, storage, editing, import,
// export and filtering.

#include "ui/core/base/storage_keys.h"
#include "ui/features/dictionary/custom_dictionary.h"

#include "tests/support/qt_printers.h"
#include "tests/ui/support/fake_storage.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::FlakyStorage;

namespace {

// A fixed English locale makes case folding predictable. The Turkish test shows the locale changes
// the result.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Produces "term 0" up to "term N-1", used to go past the 100-term limit.
QStringList numbered(int count)
{
    QStringList terms;
    for (int i = 0; i < count; ++i)
        terms.append(QStringLiteral("term %1").arg(i));
    return terms;
}

}  // namespace

TEST(DictionaryTerms, NormaliseKeepsTheFirstSpellingOfEachTerm)
{
    const QJsonArray raw{QStringLiteral("  Orvik "),
                         7,
                         QJsonValue(),
                         QStringLiteral("   "),
                         QString(81, u'x'),
                         QString(80, u'y'),
                         QStringLiteral("ORVIK"),
                         QStringLiteral("Иван"),
                         QStringLiteral("иВАН"),
                         QStringLiteral("Kubernetes")};
    // Non-strings, null, blanks and the 81-character term are dropped, while 80 characters is
    // kept. "ORVIK" and "иВАН" fold onto earlier terms, so the first spelling is kept, trimmed.
    EXPECT_EQ(normaliseTerms(raw, english), (QStringList{QStringLiteral("Orvik"), QString(80, u'y'),
                                                         QStringLiteral("Иван"), QStringLiteral("Kubernetes")}));
    // Of 120 distinct terms, only the first 100 are kept, in order.
    EXPECT_EQ(normaliseTerms(numbered(120), english), numbered(100));
}

TEST(DictionaryTerms, LowerCasingFollowsTheLocale)
{
    // In Turkish, "I" lowers to the dotless "ı", so these are two terms.
    const QStringList terms{QStringLiteral("ISPARTA"), QStringLiteral("isparta")};
    // English lowers "ISPARTA" to "isparta", giving one term. Turkish lowers it differently,
    // giving two.
    EXPECT_EQ(normaliseTerms(terms, english).size(), 1);
    EXPECT_EQ(normaliseTerms(terms, QLocale(QLocale::Turkish, QLocale::Turkey)).size(), 2);
}

TEST(DictionaryTerms, LoadNeverFailsAndKeepsRepeats)
{
    FlakyStorage storage;
    // An empty store, text that is not JSON, an object and a bare string all load as an empty list
    // without failing.
    EXPECT_TRUE(loadTerms(storage).isEmpty());
    for (const char *damaged : {"{oops", "{\"a\":1}", "\"text\""}) {
        storage.setItem(keys::kCustomDictionary, QString::fromUtf8(damaged));
        EXPECT_TRUE(loadTerms(storage).isEmpty()) << damaged;
    }
    storage.setItem(keys::kCustomDictionary, QStringLiteral(R"([" a ", "A", 3, "", "b"])"));
    // Loading trims and drops non-strings and empty entries, but it keeps "a" and "A" both. Unlike
    // normaliseTerms, it does not merge case repeats.
    EXPECT_EQ(loadTerms(storage), (QStringList{"a", "A", "b"}));

    storage.setItem(keys::kCustomDictionary,
                    QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(numbered(120))).toJson()));
    // The 100-term limit still applies on load.
    EXPECT_EQ(loadTerms(storage), numbered(100));

    storage.readable = false;
    // With reads failing, load gives an empty list rather than throwing.
    EXPECT_TRUE(loadTerms(storage).isEmpty());
}

TEST(DictionaryTerms, SaveNormalisesAndIgnoresStorageFailures)
{
    FlakyStorage storage;
    EXPECT_EQ(saveTerms(storage, {QStringLiteral(" Orvik "), QStringLiteral("orvik")}, english),
              QStringList{QStringLiteral("Orvik")});
    // The store gets a compact JSON array of the normalised list.
    EXPECT_EQ(storage.getItem(keys::kCustomDictionary), QStringLiteral(R"(["Orvik"])"));
    storage.writable = false;
    // With writes failing, save still returns the normalised list, and the stored value stays the
    // earlier one.
    EXPECT_EQ(saveTerms(storage, {QStringLiteral("New")}, english), QStringList{QStringLiteral("New")});
    EXPECT_EQ(storage.getItem(keys::kCustomDictionary), QStringLiteral(R"(["Orvik"])"));
}

TEST(DictionaryCategories, LoadKeepsKnownCategoriesOnly)
{
    FlakyStorage storage;
    EXPECT_TRUE(loadCategories(storage).isEmpty());
    storage.setItem(keys::kDictionaryCategories, QStringLiteral("not json"));
    EXPECT_TRUE(loadCategories(storage).isEmpty());
    storage.setItem(keys::kDictionaryCategories,
                    QStringLiteral(R"({"orvik":"Technical","aspirin":"Medical","x":"Weird","y":5})"));
    const QMap<QString, QString> loaded = loadCategories(storage);
    EXPECT_EQ(loaded, (QMap<QString, QString>{{"orvik", "Technical"}, {"aspirin", "Medical"}}));
    saveCategories(storage, {{QStringLiteral("dan"), QStringLiteral("Personal")}});
    // Saving replaces the whole map, so the earlier entries are gone.
    EXPECT_EQ(loadCategories(storage), (QMap<QString, QString>{{"dan", "Personal"}}));
}

namespace {

// "Orvik" tagged Technical and "Dr. Levi" tagged Medical.
DictionaryState twoTerms()
{
    // Category keys are the lower-cased spellings of the terms.
    return {{QStringLiteral("Orvik"), QStringLiteral("Dr. Levi")},
            {{QStringLiteral("orvik"), QStringLiteral("Technical")},
             {QStringLiteral("dr. levi"), QStringLiteral("Medical")}}};
}

}  // namespace

TEST(DictionaryEditing, AddingAListedTermInAnotherCaseKeepsItsSpellingAndRetagsIt)
{
    DictionaryState state{{QStringLiteral("Orvik")}, {{QStringLiteral("orvik"), QStringLiteral("Other")}}};
    // The padded, upper-case input folds to the existing "orvik" key. The listed spelling stays
    // and only the tag changes.
    state = addTerm(state, QStringLiteral(" ORVIK "), QStringLiteral("Technical"), english);
    EXPECT_EQ(state.terms, QStringList{QStringLiteral("Orvik")});
    EXPECT_EQ(state.categories.value(QStringLiteral("orvik")), QStringLiteral("Technical"));
}

TEST(DictionaryEditing, AddingANewTermAppendsItWithItsTag)
{
    DictionaryState state{{QStringLiteral("Orvik")}, {{QStringLiteral("orvik"), QStringLiteral("Technical")}}};
    // The new term goes at the end, and its tag is stored under its lower-cased key. The result
    // equals twoTerms().
    state = addTerm(state, QStringLiteral("Dr. Levi"), QStringLiteral("Medical"), english);
    EXPECT_EQ(state, twoTerms());
}

TEST(DictionaryEditing, ABlankTermIsNotAdded)
{
    const DictionaryState state = twoTerms();
    // A blank term changes nothing, not even the categories.
    EXPECT_EQ(addTerm(state, QStringLiteral("   "), QStringLiteral("Other"), english), state);
}

TEST(DictionaryEditing, RemovingIsByTheExactSpellingAndTakesTheTagAlong)
{
    const DictionaryState state = twoTerms();
    // "orvik" does not match "Orvik", so nothing is removed. The exact spelling removes both the
    // term and its "orvik" tag.
    EXPECT_EQ(removeTerm(state, QStringLiteral("orvik"), english).terms, state.terms);
    const DictionaryState removed = removeTerm(state, QStringLiteral("Orvik"), english);
    EXPECT_EQ(removed.terms, QStringList{QStringLiteral("Dr. Levi")});
    EXPECT_FALSE(removed.categories.contains(QStringLiteral("orvik")));
}

TEST(DictionaryEditing, AFullListTakesNoNewTermAndNoStrayTag)
{
    const DictionaryState full{numbered(100), {}};
    // At 100 terms, adding returns the state unchanged, so no tag is stored for the term that was
    // refused.
    EXPECT_EQ(addTerm(full, QStringLiteral("extra"), QStringLiteral("Other"), english), full);
}

namespace {

// Mixes CRLF, a lone CR, LF, blank lines, a padded line, an 81-character line and "alpha", a case
// repeat of "Alpha".
const QString kImported =
    QStringLiteral("Alpha\r\n\r\n  Beta  \r\n") + QString(81, u'z') + QStringLiteral("\r\nalpha\rGamma\n\n\nDelta");

}  // namespace

TEST(DictionaryImportExport, AnImportedFileSplitsIntoTrimmedNonBlankLinesWhateverTheLineEnds)
{
    // Splitting only trims and skips blank lines. The over-long line and the case repeat stay, and
    // they are filtered later by import.
    EXPECT_EQ(splitImportedLines(kImported),
              (QStringList{"Alpha", "Beta", QString(81, u'z'), "alpha", "Gamma", "Delta"}));
}

TEST(DictionaryImportExport, ImportAppendsUsableLinesOnceUpToAFullList)
{
    // Starting from "Delta": Alpha and Beta are appended, the 81-character line and "alpha" are
    // dropped, Gamma follows, and Delta is already listed.
    EXPECT_EQ(importTerms({QStringLiteral("Delta")}, kImported, english),
              (QStringList{"Delta", "Alpha", "Beta", "Gamma"}));
    // A full list takes nothing from the import.
    EXPECT_EQ(importTerms(numbered(100), kImported, english), numbered(100));
}

TEST(DictionaryImportExport, ExportJoinsTheTermsWithLineFeeds)
{
    // Terms are joined by single line feeds with no trailing one. An empty list gives an empty
    // string.
    EXPECT_EQ(exportTermsText({QStringLiteral("one"), QStringLiteral("שתיים"), QStringLiteral("три")}),
              QStringLiteral("one\nשתיים\nтри"));
    EXPECT_EQ(exportTermsText({}), QString());
}

TEST(DictionaryImportExport, ExportThenImportGivesTheSameListBack)
{
    const QStringList terms{"Orvik", "Kubernetes", "Иван"};
    // Export followed by import into an empty list gives back the same terms in the same order.
    EXPECT_EQ(importTerms({}, exportTermsText(terms), english), terms);
}

TEST(DictionaryFilter, MatchesIgnoringCase)
{
    const QStringList terms{"kubernetes", "Kubectl", "Иван", "Orvik"};
    // Matching ignores case, for Latin and Cyrillic alike.
    EXPECT_EQ(filterTerms(terms, QStringLiteral("KUBE"), english), (QStringList{"kubernetes", "Kubectl"}));
    EXPECT_EQ(filterTerms(terms, QStringLiteral("ИВ"), english), QStringList{"Иван"});
    // A query that is only whitespace returns the whole list unchanged.
    EXPECT_EQ(filterTerms(terms, QStringLiteral("   "), english), terms);
}
