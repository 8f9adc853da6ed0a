// The account room's texts: initials and device lines.

#include "tests/support/qt_printers.h"
#include "ui/core/account/account_texts.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

TEST(AccountTexts, InitialsComeFromTheAddressBeforeTheAt)
{
    EXPECT_EQ(accountInitials("ada.l@example.com"), "AD");
    EXPECT_EQ(accountInitials("@example.com"), "?");
    EXPECT_EQ(accountInitials(""), "?");
}

TEST(AccountTexts, DeviceLineSaysWhenItWasAddedAndWhetherItIsThisOneOrRevoked)
{
    const i18n::Translator english(QStringLiteral("en"));
    DeviceRecord device{"d", "PC", "linux", "2026-01-05T12:00:00Z", std::nullopt, true};
    // The ISO timestamp is worded as "Jan 5, 2026". A createdAt that does not parse, such as
    // "yesterday", reads "date unavailable". A device with revokedAt set and current false ends
    // "access revoked" instead of "this device".
    EXPECT_EQ(deviceLine(device, english), "Added Jan 5, 2026 · linux · this device");
    device.current = false;
    device.revokedAt = "2026-02-01T00:00:00Z";
    device.createdAt = "yesterday";
    EXPECT_EQ(deviceLine(device, english), "Added date unavailable · linux · access revoked");
}

TEST(AccountTexts, CurrentDeviceLine)
{
    const i18n::Translator english(QStringLiteral("en"));
    AuthContext context;
    context.device.platform = "mac";
    // The current-device line puts the platform first and the added date last, the reverse of
    // deviceLine. A context with no creation time reads "date unavailable".
    EXPECT_EQ(currentDeviceLine(context, english), "mac · this device · Added date unavailable");
}

}  // namespace
