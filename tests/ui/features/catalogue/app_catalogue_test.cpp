// The catalogue's rows and the index built from them.

#include "tests/support/qt_printers.h"
#include "ui/features/catalogue/app_catalogue.h"
#include "ui/features/catalogue/app_index.h"
#include "ui/features/rewrite/rewrite_presets.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace orvik::ui;

namespace {

// Checks every catalogue row against the rules the lookup relies on.
TEST(CatalogueData, RowsAreConsistent)
{
    // Collects the keys seen so far, so that a key repeated in a later row fails the check.
    QSet<QString> keys;
    for (const AppEntry &entry : appEntries()) {
        SCOPED_TRACE(entry.key.toStdString());
        EXPECT_FALSE(keys.contains(entry.key));
        keys.insert(entry.key);
        // Keys may hold only lower-case letters, digits and underscores.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9_]+$")).match(entry.key).hasMatch());
        EXPECT_FALSE(entry.caption.isEmpty());
        // Each row suggests one to three presets, and each must be a known rewrite preset id.
        EXPECT_GE(entry.suggest.size(), 1);
        EXPECT_LE(entry.suggest.size(), 3);
        for (const QString &preset : entry.suggest)
            EXPECT_TRUE(isRewritePresetId(preset)) << preset.toStdString();
        // Only the browsers are weak rows, and weak rows have no title rules.
        EXPECT_EQ(entry.fallback, entry.category == AppCategory::Browser);
        if (entry.fallback)
            EXPECT_TRUE(entry.titlePatterns.isEmpty());
        // getCaptionLabel finds a row's caption by its key, and gives nullopt for a key that no
        // row has.
        EXPECT_EQ(getCaptionLabel(entry.key), entry.caption);
    }
    // Every compiled title pattern in the index must be a valid expression; a failure prints the
    // pattern's text.
    for (const TitleMatcher &matcher : appIndex().titleMatchers)
        EXPECT_TRUE(matcher.pattern.isValid()) << matcher.pattern.pattern().toStdString();
    EXPECT_EQ(getCaptionLabel(QStringLiteral("no_such_app")), std::nullopt);
}

}  // namespace
