/*
 * Tests lookupActiveWindow, which asks a native bridge for the active window's context and matches
 * that context against the catalogue and any user rules. A FakeBridge supplies a canned answer or
 * a failure for the "get_active_window_context" command and records the commands it receives. Each
 * run blocks until the lookup coroutine finishes. The tests show that a disabled lookup, a missing
 * bridge or a failed command all give the unknown result, and that each enabled run sends the
 * command once.
 */
#include "tests/support/fake_bridge.h"
#include "tests/support/qt_printers.h"
#include "ui/features/catalogue/active_window_lookup.h"

#include <gtest/gtest.h>

#include <QCoroTask>

using namespace orvik::ui;
using orvik::test::FakeBridge;

namespace {

// The context's own appKey is "unknown", so a "slack" result can only come from matching the raw
// fields here: the title "general - Slack" matches, and rawBundle is null.
const QJsonObject kSlackContext{
    {"appKey", "unknown"},           {"matchedBy", "bundle"},         {"rawProcess", "slack"},
    {"rawBundle", QJsonValue::Null}, {"rawTitle", "general - Slack"}, {"confidence", "high"},
};

AppLookupResult run(FakeBridge *bridge, bool enabled, QList<AppUserRule> rules = {})
{
    // waitFor runs the event loop until the coroutine completes, so each test can read the result
    // synchronously.
    return QCoro::waitFor(lookupActiveWindow(bridge, enabled, std::move(rules)));
}

TEST(LookupActiveWindow, SwitchedOffAsksNothing)
{
    FakeBridge bridge;
    bridge.answer("get_active_window_context", kSlackContext);
    EXPECT_EQ(run(&bridge, false), unknownLookupResult());
    // When switched off, the lookup returns before sending any command to the bridge.
    EXPECT_TRUE(bridge.calls().isEmpty());
}

TEST(LookupActiveWindow, WithoutNativeBridgeFindsNothing)
{
    EXPECT_EQ(run(nullptr, true), unknownLookupResult());
}

TEST(LookupActiveWindow, FailedContextFindsNothing)
{
    FakeBridge bridge;
    bridge.fail("get_active_window_context", "no display");
    EXPECT_EQ(run(&bridge, true), unknownLookupResult());
}

TEST(LookupActiveWindow, MatchesTheContextWithAndWithoutRules)
{
    FakeBridge bridge;
    bridge.answer("get_active_window_context", kSlackContext);
    const AppLookupResult catalogue = run(&bridge, true);
    EXPECT_EQ(catalogue.appKey, QStringLiteral("slack"));
    EXPECT_EQ(catalogue.matchedBy, QStringLiteral("title"));

    // The joined fields start with the process name "slack" followed by the "|" separator, so this
    // rule matches and is reported as "user:" plus its id, ahead of the catalogue row.
    const AppUserRule rule{.id = "r", .label = "Work chat", .matchRegex = "^slack\\|", .suggest = {"professional"}};
    const AppLookupResult user = run(&bridge, true, {rule});
    EXPECT_EQ(user.appKey, QStringLiteral("user:r"));
    EXPECT_EQ(bridge.commandNames(), (QStringList{"get_active_window_context", "get_active_window_context"}));
}

}  // namespace
