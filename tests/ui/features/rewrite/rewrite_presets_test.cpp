// The rewrite presets' labels and descriptions.

#include "tests/support/qt_printers.h"
#include "ui/features/rewrite/rewrite_presets.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Lookup is by exact id, so "Clean" with a capital letter falls back to the unknown label.
TEST(RewritePresets, LabelsByIdAndUnknownForAnythingElse)
{
    EXPECT_EQ(rewritePresetLabel(QStringLiteral("slack_dm")), QStringLiteral("Slack / DM"));
    EXPECT_EQ(rewritePresetLabel(QStringLiteral("Clean")), QStringLiteral("Unknown rewrite"));
}

// The language is trimmed. A blank one falls back to the generic wording.
TEST(RewritePresets, TranslateDescriptionNamesTheTargetLanguage)
{
    EXPECT_EQ(translatePresetDescription(QStringLiteral("  French ")), QStringLiteral("Translate to French"));
    EXPECT_EQ(translatePresetDescription(QStringLiteral("  ")), QStringLiteral("Translate to the target language"));
}

}  // namespace
