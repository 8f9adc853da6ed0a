// The session store commands on an in-memory keychain: trimming, the
// missing item that is not an error, and every failure text.

#include "src/lib/command_dispatcher.h"
#include "src/lib/native_bridge.h"
#include "src/lib/shell.h"
#include "src/platform/fake/fake_clipboard.h"
#include "src/platform/fake/fake_global_shortcuts.h"
#include "src/platform/fake/fake_secret_store.h"
#include "src/platform/fake/fake_tray.h"
#include "src/platform/system_facilities.h"
#include "src/service/session_store.h"
#include "tests/support/bridge_helpers.h"

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// Fixture that builds a shell from fakes and the system autostart, and a dispatcher that runs on
// the shell's async and blocking pools. It also builds a bridge over that dispatcher and the
// shell's events, and a shared fake secret store. The test keeps its own handle on that store, so
// it can read what was stored and inject failures.
class SessionCommands : public ::testing::Test {
protected:
    // Members are initialised in declaration order. shell_ is declared first, so it exists before
    // dispatcher_ and bridge_ take its pools and events.
    SessionCommands()
        : shell_(native::ShellFacilities{
              .clipboard = std::make_unique<platform::FakeClipboard>(),
              .global_shortcuts = std::make_unique<platform::FakeGlobalShortcuts>(),
              .tray = std::make_unique<platform::FakeTray>(),
              .autostart = platform::make_system_autostart(),
          }),
          dispatcher_(shell_.async_pool(), shell_.blocking_pool()), bridge_(dispatcher_, shell_.events()),
          store_(std::make_shared<platform::FakeSecretStore>())
    {
        // store_ is already built here, so the session commands are registered against the same
        // fake that stored() and set_failures() act on.
        native::register_session_commands(dispatcher_, store_);
    }

    // Sends the command through the bridge and waits for its result, so the next line of a test
    // sees the command finished.
    bridge::Result invoke(const char *command, const QJsonObject &args = {})
    {
        return test::invoke_and_wait(bridge_, QString::fromLatin1(command), args);
    }
    // Reads the fake's entry under the pair "com.orvik.desktop" / "session" directly, without
    // going through the commands. nullopt means no item at all, which is distinct from an empty
    // text.
    std::optional<QString> stored() const { return store_->stored("com.orvik.desktop", "session"); }

    native::Shell shell_;
    native::CommandDispatcher dispatcher_;
    native::NativeBridge bridge_;
    std::shared_ptr<platform::FakeSecretStore> store_;
};

TEST_F(SessionCommands, NothingStoredLoadsAsTheEmptyText)
{
    // With no item stored, load is a success whose value is the empty string, not an error.
    auto load = invoke("orvik_secure_session_load");
    ASSERT_TRUE(load) << qPrintable(load.error());
    EXPECT_EQ(load->toString(), QString());
}

// All six commands are sent before any reply is awaited, and each write takes 30 ms. If a clear
// could overtake the save before it, a token would be left behind.
TEST_F(SessionCommands, ASignOutIsNeverOvertakenByTheSaveBeforeIt)
{
    // A keychain that takes its time to write, as one over D-Bus may: the
    // clear sent right after a save must still run after it.
    store_->write_delay_ms = 30;
    int replies = 0;
    // Only successes are counted, so reaching 6 means every one of the six calls succeeded, not
    // merely answered.
    const auto count = [&replies](bridge::Result result) { replies += result ? 1 : 0; };
    for (int i = 0; i < 3; ++i) {
        bridge_.invoke(QStringLiteral("orvik_secure_session_save"), {{"token", QStringLiteral("token-%1").arg(i)}},
                       count);
        bridge_.invoke(QStringLiteral("orvik_secure_session_clear"), {}, count);
    }
    ASSERT_TRUE(test::spin_until([&] { return replies == 6; }));
    EXPECT_EQ(stored(), std::nullopt) << "the last call was a clear";

    // The reverse order: a clear followed by a save must leave the saved token in place.
    bridge_.invoke(QStringLiteral("orvik_secure_session_clear"), {}, count);
    bridge_.invoke(QStringLiteral("orvik_secure_session_save"), {{"token", "kept"}}, count);
    ASSERT_TRUE(test::spin_until([&] { return replies == 8; }));
    EXPECT_EQ(stored(), QStringLiteral("kept"));
}

// Clearing when no item exists is a success and still leaves no item.
TEST_F(SessionCommands, ClearingNothingSucceeds)
{
    ASSERT_TRUE(invoke("orvik_secure_session_clear"));
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(SessionCommands, TheLatestSaveIsKeptTrimmedAndLoadsBack)
{
    // Tokens are trimmed before storing: "\tsecond-token " is stored as "second-token", and it
    // replaces the first save rather than sitting beside it.
    ASSERT_TRUE(invoke("orvik_secure_session_save", {{"token", "  first-token\n"}}));
    ASSERT_TRUE(invoke("orvik_secure_session_save", {{"token", "\tsecond-token "}}));
    EXPECT_EQ(stored(), QStringLiteral("second-token"));
    auto load = invoke("orvik_secure_session_load");
    ASSERT_TRUE(load) << qPrintable(load.error());
    EXPECT_EQ(load->toString(), QStringLiteral("second-token"));
}

TEST_F(SessionCommands, ABlankTokenSignsOutAndClearingAgainSucceeds)
{
    ASSERT_TRUE(invoke("orvik_secure_session_save", {{"token", "kept-token"}}));
    // A token that is blank after trimming removes the stored item instead of storing an empty
    // one.
    ASSERT_TRUE(invoke("orvik_secure_session_save", {{"token", "   "}}));
    EXPECT_EQ(stored(), std::nullopt);
    ASSERT_TRUE(invoke("orvik_secure_session_clear"));
    ASSERT_TRUE(invoke("orvik_secure_session_clear"));
}

TEST_F(SessionCommands, TheKeychainIsNeverOpenedOnTheGuiThread)
{
    // A keychain prompt there would freeze the window.
    ASSERT_TRUE(invoke("orvik_secure_session_save", {{"token", "t"}}));
    ASSERT_TRUE(invoke("orvik_secure_session_load"));
    ASSERT_TRUE(invoke("orvik_secure_session_clear"));
    EXPECT_FALSE(store_->opened_on_gui_thread);
}

// One row per failure. For the open failure, the same text comes back whichever command is used. A
// locked keyring gives each command its own text. A blank save reports as a clear, because that is
// what it performs.
TEST_F(SessionCommands, ReportsEachFailure)
{
    using Failures = platform::FakeSecretStore::Failures;
    struct Case {
        const char *name;
        Failures failures;
        const char *command;
        QJsonObject args;
        QString expected;
    } cases[] = {
        {"no keychain: save",
         {.open = "no Secret Service"},
         "orvik_secure_session_save",
         {{"token", "t"}},
         "could not open keychain entry: no Secret Service"},
        {"no keychain: load",
         {.open = "no Secret Service"},
         "orvik_secure_session_load",
         {},
         "could not open keychain entry: no Secret Service"},
        {"no keychain: clear",
         {.open = "no Secret Service"},
         "orvik_secure_session_clear",
         {},
         "could not open keychain entry: no Secret Service"},
        {"write refused",
         {.write = "disk full"},
         "orvik_secure_session_save",
         {{"token", "t"}},
         "could not store session in keychain: disk full"},
        {"locked: load is a read failure, not signed out",
         {.locked = true},
         "orvik_secure_session_load",
         {},
         "could not read session from keychain: the keyring is locked"},
        {"locked: clear",
         {.locked = true},
         "orvik_secure_session_clear",
         {},
         "could not clear session from keychain: the keyring is locked"},
        {"locked: blank save clears",
         {.locked = true},
         "orvik_secure_session_save",
         {{"token", " "}},
         "could not clear session from keychain: the keyring is locked"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Failures from the previous row are reset first; otherwise the setup save below could
        // fail.
        store_->set_failures({});
        ASSERT_TRUE(invoke("orvik_secure_session_save", {{"token", "kept-token"}}));
        // The failure is injected only after a good token is stored, so the final check can prove
        // that the failed call did not remove it or overwrite it.
        store_->set_failures(c.failures);

        auto result = invoke(c.command, c.args);

        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected);
        // Failures are cleared again before reading the fake, so that read is not affected by
        // them.
        store_->set_failures({});
        EXPECT_EQ(stored(), QStringLiteral("kept-token")) << "a failure loses nothing";
    }
}

}  // namespace
