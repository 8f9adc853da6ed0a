// The session store lives for the process.

#include "ui/core/base/storage.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

// Each call to sessionStorage() reaches the same store, so a value set through one call is read
// through the next; the item is removed so later tests in the process do not see it.
TEST(SessionStorage, IsOneStoreForTheWholeProcess)
{
    sessionStorage().setItem(QStringLiteral("orvik_last_transcript"), QStringLiteral("hello"));
    EXPECT_EQ(sessionStorage().getItem(QStringLiteral("orvik_last_transcript")), QStringLiteral("hello"));
    sessionStorage().removeItem(QStringLiteral("orvik_last_transcript"));
    EXPECT_EQ(sessionStorage().getItem(QStringLiteral("orvik_last_transcript")), std::nullopt);
}
