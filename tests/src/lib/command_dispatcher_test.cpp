/*
 * Checks the dispatcher behind the native bridge from the caller's side. Each test registers
 * handlers on the fixture's `dispatcher`, calls them through `bridge`, and reads `calls` and
 * `handler_thread` to see whether a handler ran and on which thread. The tests cover names that
 * miss the table or have no handler, and argument checks against the command table before any
 * handler runs. They also cover where sync, async and blocking-pool handlers run and where the
 * reply lands, and how a handler's error or exception reaches the caller as text.
 */
#include "tests/src/lib/native_bridge_fixture.h"

#include <stdexcept>

using namespace orvik;
using orvik::test::invoke_and_wait;

namespace {

using DispatcherTest = test::NativeBridgeTest;

// Only the exact name "register_global_hotkey" has a handler, so each probe differs by case, a
// trailing space, or by being a table name with no handler; all must get the same "command <name>
// not found" text.
TEST_F(DispatcherTest, UnknownNamesAreAnsweredByTheShellNotAHandler)
{
    register_recording("register_global_hotkey", QJsonValue());
    for (const char *name : {"no_such_command", "Register_Global_Hotkey", "register_global_hotkey ",
                             "unregister_global_hotkey" /* in the table, no handler in this build */}) {
        auto result = invoke_and_wait(bridge, QString::fromLatin1(name), {{"accelerator", "Alt+Space"}});
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error(), QStringLiteral("command %1 not found").arg(QLatin1StringView(name)));
    }
    // Still 0 after all four probes: none of the near-miss names reached the handler registered
    // for the exact name.
    EXPECT_EQ(calls, 0);
}

TEST_F(DispatcherTest, ArgumentsAreCheckedAgainstTheTableBeforeTheHandler)
{
    register_recording("register_global_hotkey", QJsonValue());
    register_recording("selection_transform_restore_clipboard", QJsonValue());
    register_recording("orvik_set_tray_recording", QJsonValue());

    // One invocation and its expected outcome; a non-null `error` must match the whole message
    // exactly.
    struct Case {
        const char *command;
        QJsonObject args;
        const char *error;  // nullptr: accepted
    };
    // For example, `{{"accelerator", 5}}` fails with "invalid type, expected a string", and so
    // does an explicit null for a required key. A missing key has its own "missing required key"
    // wording, and each message is prefixed with the key and the command.
    const Case cases[] = {
        {"register_global_hotkey",
         {},
         "invalid args `accelerator` for command `register_global_hotkey`: command register_global_hotkey missing "
         "required key accelerator"},
        {"register_global_hotkey",
         {{"accelerator", 5}},
         "invalid args `accelerator` for command `register_global_hotkey`: invalid type, expected a string"},
        {"register_global_hotkey",
         {{"accelerator", QJsonValue::Null}},
         "invalid args `accelerator` for command `register_global_hotkey`: invalid type, expected a string"},
        {"orvik_set_tray_recording",
         {{"recording", "true"}},
         "invalid args `recording` for command `orvik_set_tray_recording`: invalid type, expected a boolean"},
        {"selection_transform_restore_clipboard",
         {{"previous", 1}},
         "invalid args `previous` for command `selection_transform_restore_clipboard`: invalid type, expected a "
         "string"},
        // Optional keys may be absent or null; unknown keys are ignored.
        {"selection_transform_restore_clipboard", {}, nullptr},
        {"selection_transform_restore_clipboard", {{"previous", QJsonValue::Null}}, nullptr},
        {"register_global_hotkey", {{"accelerator", "Alt+Space"}, {"extra", true}}, nullptr},
    };
    // `calls` is reset per case, so 0 or 1 reflects only this case's invocation and not the
    // accepted cases before it.
    for (const auto &c : cases) {
        calls = 0;
        auto result = invoke_and_wait(bridge, QString::fromLatin1(c.command), c.args);
        if (c.error) {
            ASSERT_FALSE(result) << c.command;
            EXPECT_EQ(result.error(), QString::fromUtf8(c.error));
            EXPECT_EQ(calls, 0) << "handler ran despite bad arguments";
        } else {
            EXPECT_TRUE(result) << c.command << ": " << qPrintable(result.error());
            EXPECT_EQ(calls, 1);
        }
    }
}

// A sync handler runs before `invoke` returns, but its reply is delivered afterwards, not from
// inside `invoke`.
TEST_F(DispatcherTest, SyncHandlersRunInsideTheCallAndReplyLaterOnTheCallersThread)
{
    register_recording("unregister_global_hotkey", QJsonValue());  // sync
    bool replied = false;
    QThread *reply_thread = nullptr;
    // The lambda captures locals by reference, which is valid because the test waits for `replied`
    // before they go out of scope.
    bridge.invoke(QStringLiteral("unregister_global_hotkey"), {}, [&](bridge::Result) {
        replied = true;
        reply_thread = QThread::currentThread();
    });
    EXPECT_EQ(calls, 1) << "a sync handler runs inside the dispatch call";
    EXPECT_EQ(handler_thread, QThread::currentThread());
    EXPECT_FALSE(replied) << "the reply never arrives before invoke returns";
    // The reply only arrives while the test thread keeps spinning; the assertion fails if
    // `spin_until` gives up first.
    ASSERT_TRUE(test::spin_until([&] { return replied; }));
    EXPECT_EQ(reply_thread, QThread::currentThread());
}

TEST_F(DispatcherTest, AsyncHandlersRunOnThePoolAndReplyOnTheCallersThread)
{
    register_recording("orvik_set_tray_tooltip", QJsonValue());  // async
    bool replied = false;
    QThread *reply_thread = nullptr;
    bridge.invoke(QStringLiteral("orvik_set_tray_tooltip"), {{"text", "x"}}, [&](bridge::Result) {
        replied = true;
        reply_thread = QThread::currentThread();
    });
    // `handler_thread` is read only after the reply, so the pool thread has already written it.
    ASSERT_TRUE(test::spin_until([&] { return replied; }));
    EXPECT_NE(handler_thread, QThread::currentThread()) << "async handlers run on the pool";
    EXPECT_EQ(reply_thread, QThread::currentThread()) << "the reply comes back to the caller's thread";
}

// `Placement::BlockingPool` sends a handler to a pool thread even though it returns its result
// directly.
TEST_F(DispatcherTest, ASlowSyncCommandMayRunOnTheBlockingPool)
{
    dispatcher.register_command(
        "orvik_secure_session_load",
        [this](const native::CommandArgs &) -> bridge::Result {
            handler_thread = QThread::currentThread();
            return QStringLiteral("token");
        },
        native::Placement::BlockingPool);
    auto loaded = invoke_and_wait(bridge, QStringLiteral("orvik_secure_session_load"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->toString(), QStringLiteral("token"));
    EXPECT_NE(handler_thread, QThread::currentThread());
}

// The handler's `std::unexpected` text passes to the caller unchanged, with no command-name
// prefix.
TEST_F(DispatcherTest, AHandlersFailureReachesTheCallerAsItsExactText)
{
    register_recording("orvik_set_tray_tooltip", std::unexpected(QStringLiteral("could not update tray icon: gone")));
    auto failed = invoke_and_wait(bridge, QStringLiteral("orvik_set_tray_tooltip"), {{"text", "t"}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), QStringLiteral("could not update tray icon: gone"));
}

// A thrown exception becomes an error of the form "command <name> failed unexpectedly: <what()>",
// here "boom".
TEST_F(DispatcherTest, AHandlerThatThrowsFailsWithTheExceptionsText)
{
    dispatcher.register_command("unregister_global_hotkey", [](const native::CommandArgs &) -> bridge::Result {
        throw std::runtime_error("boom");
    });
    auto thrown = invoke_and_wait(bridge, QStringLiteral("unregister_global_hotkey"));
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error(), QStringLiteral("command unregister_global_hotkey failed unexpectedly: boom"));
}

}  // namespace
