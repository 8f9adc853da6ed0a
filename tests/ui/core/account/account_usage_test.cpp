// The usage figures as the card and the account room word them.

#include "tests/support/qt_printers.h"
#include "ui/core/account/account_usage.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Builds a "pro" usage whose quota and today's figure are in seconds, so 1800 is worded as 30 min.
// The third field stays 0 in every case here.
std::optional<AccountUsage> usage(double quota, std::optional<double> today)
{
    return AccountUsage{"pro", quota, 0, today};
}

const i18n::Translator kEnglish(QStringLiteral("en"));

TEST(AccountUsage, CardLabel)
{
    // A quota of 0 reads "Unlimited" even when today's use is known. Without today's figure, only
    // the daily quota shows. A true second argument, or no usage at all, gives an empty label.
    EXPECT_EQ(usageCardLabel(usage(0, 60), false, kEnglish), "Unlimited");
    EXPECT_EQ(usageCardLabel(usage(1800, std::nullopt), false, kEnglish), "30 min a day");
    EXPECT_EQ(usageCardLabel(usage(1800, 90), false, kEnglish), "2 of 30 min today");  // 1.5 rounds up
    EXPECT_EQ(usageCardLabel(usage(1800, 90), true, kEnglish), "");
    EXPECT_EQ(usageCardLabel(std::nullopt, false, kEnglish), "");
}

TEST(AccountUsage, RoomTextAndBar)
{
    // A true second argument gives the loading text and no bar, whatever the quota. The bar is
    // today's share of the quota: 600 of 1800 seconds is 33.3%, shown as 33. 4000 of 1800 is over
    // the quota and stops at 100. No usage gives no room text at all.
    EXPECT_EQ(usageRoomText(usage(1800, 600), true, kEnglish), (UsageRoomText{"Loading usage...", std::nullopt}));
    EXPECT_EQ(usageRoomText(usage(0, 600), false, kEnglish), (UsageRoomText{"Unlimited usage", std::nullopt}));
    EXPECT_EQ(usageRoomText(usage(1800, std::nullopt), false, kEnglish),
              (UsageRoomText{"Up to 30 min a day", std::nullopt}));
    EXPECT_EQ(usageRoomText(usage(1800, 600), false, kEnglish), (UsageRoomText{"10 min used of 30 min today", 33}));
    EXPECT_EQ(usageRoomText(usage(1800, 4000), false, kEnglish)->barPercent, 100);
    EXPECT_FALSE(usageRoomText(std::nullopt, false, kEnglish));
}

TEST(AccountUsage, TheFiguresGoIntoEachLanguagesOwnWording)
{
    // Only the words change per language; the rounded figures 2 and 30, or 10 and 30, stay the
    // same.
    EXPECT_EQ(usageCardLabel(usage(1800, 90), false, i18n::Translator(QStringLiteral("ru"))), "2 из 30 мин сегодня");
    EXPECT_EQ(usageRoomText(usage(1800, 600), false, i18n::Translator(QStringLiteral("he")))->text,
              "נוצלו 10 מתוך 30 דק׳ היום");
}

}  // namespace
