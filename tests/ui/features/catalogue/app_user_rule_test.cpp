// The ids new app rules get.

#include "ui/features/catalogue/app_user_rule.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace orvik::ui;

namespace {

// Checks the format of generated rule ids and that they differ.
TEST(AppUserRule, NewIdsHaveTheirForm)
{
    const QString id = newAppUserRuleId();
    // Expects "rule-", then thirteen digits, a dash, and five lower-case letters or digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^rule-[0-9]{13}-[0-9a-z]{5}$")).match(id).hasMatch())
        << id.toStdString();
    // Two ids generated one after the other must differ.
    EXPECT_NE(id, newAppUserRuleId());
}

}  // namespace
