// The snippet list rules and their storage.

#include "ui/core/base/storage_keys.h"
#include "ui/core/postprocess/text_snippets.h"

#include "tests/support/qt_printers.h"
#include "tests/ui/support/fake_storage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Builds a stored entry in the object shape normaliseSnippets reads, with "trigger" and
// "expansion" keys.
QJsonObject entry(const QString &trigger, const QString &expansion)
{
    return {{QStringLiteral("trigger"), trigger}, {QStringLiteral("expansion"), expansion}};
}

}  // namespace

// Entries are dropped when they are not objects, have non-string triggers, or have blank triggers
// or expansions. Triggers over 80 characters are dropped too; exactly 80 is kept. Both fields are
// trimmed, and a trigger repeating an earlier one in another case is dropped, keeping the first.
TEST(SnippetList, KeepsOnlyUsableUniqueEntries)
{
    const QString emoji = QStringLiteral("😀");
    const QJsonArray stored{
        42,
        QStringLiteral("text"),
        QJsonObject{{QStringLiteral("trigger"), 5}, {QStringLiteral("expansion"), QStringLiteral("x")}},
        entry(QStringLiteral("  "), QStringLiteral("x")),
        entry(QStringLiteral("empty"), QStringLiteral("  ")),
        entry(QString(81, u't'), QStringLiteral("too long trigger")),
        entry(QStringLiteral("  Адрес  "), QStringLiteral("  first  ")),
        entry(QStringLiteral("адрес"), QStringLiteral("second")),
        entry(QString(80, u'k'), QString(499, u'a') + emoji + QStringLiteral("tail")),
        entry(QStringLiteral("long"), QString(600, u'e')),
    };
    const QList<TextSnippet> kept = normaliseSnippets(stored);
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[0], (TextSnippet{QStringLiteral("Адрес"), QStringLiteral("first")}));
    // Cut at 500 units, but never through the middle of a character.
    EXPECT_EQ(kept[1].expansion, QString(499, u'a'));
    // 600 units of plain text are cut to exactly 500.
    EXPECT_EQ(kept[2].expansion, QString(500, u'e'));
}

TEST(SnippetList, EndsAfterOneHundredEntries)
{
    QJsonArray stored;
    for (int i = 0; i < 120; ++i)
        stored.append(entry(QStringLiteral("t%1").arg(i), QStringLiteral("e%1").arg(i)));
    orvik::test::FlakyStorage storage;
    // The list is stored as JSON text under kTextSnippets, the key loadSnippets reads.
    storage.setItem(keys::kTextSnippets, QString::fromUtf8(QJsonDocument(stored).toJson()));
    const QList<TextSnippet> loaded = loadSnippets(storage);
    ASSERT_EQ(loaded.size(), 100);
    // The first 100 entries are kept in order, so the last is t99.
    EXPECT_EQ(loaded.last().trigger, QStringLiteral("t99"));
}

TEST(SnippetList, StorageNeverFails)
{
    orvik::test::FlakyStorage storage;
    // Invalid JSON, an object instead of an array, and an empty string all load as an empty list.
    for (const QString &damaged : {QStringLiteral("{not json"), QStringLiteral("{\"a\":1}"), QStringLiteral("")}) {
        storage.setItem(keys::kTextSnippets, damaged);
        EXPECT_TRUE(loadSnippets(storage).isEmpty()) << damaged.toStdString();
    }

    // saveSnippets returns the normalised list: trimmed, and with the case-duplicate "HI" dropped.
    // Loading it back gives the same list.
    const QList<TextSnippet> saved = saveSnippets(
        storage, {{QStringLiteral(" hi "), QStringLiteral("hello")}, {QStringLiteral("HI"), QStringLiteral("x")}});
    EXPECT_EQ(saved, (QList<TextSnippet>{{QStringLiteral("hi"), QStringLiteral("hello")}}));
    EXPECT_EQ(loadSnippets(storage), saved);

    storage.writable = false;
    // With writable cleared, saving still returns the normalised list it was given.
    EXPECT_EQ(saveSnippets(storage, {{QStringLiteral("a"), QStringLiteral("b")}}).size(), 1);
    storage.readable = false;
    EXPECT_TRUE(loadSnippets(storage).isEmpty());
}

// addSnippet ignores a trigger already present in another case and keeps the original entry.
// removeSnippet also matches the trigger in any case.
TEST(SnippetList, EditorAddsAndRemovesIgnoringCase)
{
    QList<TextSnippet> list = addSnippet({}, QStringLiteral("My Email"), QStringLiteral("me@example.com"));
    list = addSnippet(list, QStringLiteral("my email"), QStringLiteral("other@example.com"));
    EXPECT_EQ(list, (QList<TextSnippet>{{QStringLiteral("My Email"), QStringLiteral("me@example.com")}}));
    list = addSnippet(list, QStringLiteral("sign off"), QStringLiteral("Best"));
    list = removeSnippet(list, QStringLiteral("MY EMAIL"));
    EXPECT_EQ(list, (QList<TextSnippet>{{QStringLiteral("sign off"), QStringLiteral("Best")}}));
}
