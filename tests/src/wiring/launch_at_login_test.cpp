// Launch at login and the version as the user interface reaches them:
// through the bridge of a whole native layer.

#include "src/lib/app_identity.h"
#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace orvik;

namespace {

// A switch that notes the thread each request ran on and can be made to fail.
class ThreadNotingAutostart final : public platform::Autostart {
public:
    // Holds a reference to the test's atomic so the test can read, after each answer, which thread
    // ran the last request. A non-empty failure makes every request fail with exactly that text.
    ThreadNotingAutostart(std::atomic<QThread *> &thread, QString failure) : thread_(thread), failure_(failure) {}

    std::expected<bool, QString> is_enabled() override
    {
        // The thread is noted before the failure check, so it is recorded even when the request
        // fails.
        thread_ = QThread::currentThread();
        if (!failure_.isEmpty())
            return std::unexpected(failure_);
        return on_;
    }
    std::expected<void, QString> enable() override { return change(true); }
    std::expected<void, QString> disable() override { return change(false); }

private:
    // Shared by enable and disable. The stored state changes only when no failure is set.
    std::expected<void, QString> change(bool on)
    {
        thread_ = QThread::currentThread();
        if (!failure_.isEmpty())
            return std::unexpected(failure_);
        on_ = on;
        return {};
    }
    std::atomic<QThread *> &thread_;
    QString failure_;
    bool on_ = false;
};

struct Answer {
    std::optional<bridge::LaunchAtLoginResult> result;
    QThread *thread = nullptr;
};

// Sends one request and spins the event loop until its reply arrives, noting the thread the reply
// ran on. The check right after the call requires the reply to be queued, not delivered inside
// launchAtLogin itself.
Answer ask(bridge::Bridge &bridge, bridge::LaunchAtLogin action)
{
    Answer answer;
    bridge.launchAtLogin(action, [&answer](bridge::LaunchAtLoginResult result) {
        answer.result = std::move(result);
        answer.thread = QThread::currentThread();
    });
    EXPECT_FALSE(answer.result) << "answered before the call returned";
    EXPECT_TRUE(test::spin_until([&] { return answer.result.has_value(); }));
    return answer;
}

// The steps turn the switch off, on and off again. Each query must return the state the change
// before it left, and each answer must come back on the test's own thread.
TEST(LaunchAtLoginThroughTheBridge, RunsOnThePoolAndAnswersOnTheCallersThread)
{
    std::atomic<QThread *> worked_on = nullptr;
    native::NativeLayer layer(native::ShellFacilities{
        .clipboard = std::make_unique<platform::FakeClipboard>(),
        .autostart = std::make_unique<ThreadNotingAutostart>(worked_on, QString()),
    });
    const struct {
        bridge::LaunchAtLogin action;
        bool expected;
    } steps[] = {
        {bridge::LaunchAtLogin::Query, false}, {bridge::LaunchAtLogin::Enable, true},
        {bridge::LaunchAtLogin::Query, true},  {bridge::LaunchAtLogin::Disable, false},
        {bridge::LaunchAtLogin::Query, false},
    };
    for (const auto &step : steps) {
        const Answer answer = ask(layer.bridge(), step.action);
        ASSERT_TRUE(answer.result && *answer.result) << static_cast<int>(step.action);
        EXPECT_EQ(**answer.result, step.expected) << static_cast<int>(step.action);
        EXPECT_EQ(answer.thread, QThread::currentThread());
        // worked_on being another thread shows that the facility ran off the caller's thread.
        EXPECT_NE(worked_on.load(), QThread::currentThread()) << "the file work blocked the caller";
    }
}

TEST(LaunchAtLoginThroughTheBridge, AFailureComesBackWithTheFacilitysOwnText)
{
    std::atomic<QThread *> worked_on = nullptr;
    native::NativeLayer layer(native::ShellFacilities{
        .clipboard = std::make_unique<platform::FakeClipboard>(),
        .autostart = std::make_unique<ThreadNotingAutostart>(worked_on, QStringLiteral("could not write the entry")),
    });
    // Every action, Query included, must fail with the facility's text passed through unchanged.
    for (auto action : {bridge::LaunchAtLogin::Query, bridge::LaunchAtLogin::Enable, bridge::LaunchAtLogin::Disable}) {
        const Answer answer = ask(layer.bridge(), action);
        ASSERT_TRUE(answer.result);
        ASSERT_FALSE(*answer.result);
        EXPECT_EQ(answer.result->error(), QStringLiteral("could not write the entry"));
    }
}

TEST(LaunchAtLoginThroughTheBridge, TheVersionIsTheBuilds)
{
    // Built from a clipboard alone, the layer must still report the build's kVersion through the
    // bridge.
    native::NativeLayer layer(std::make_unique<platform::FakeClipboard>());
    EXPECT_EQ(layer.bridge().applicationVersion(), QString::fromLatin1(native::kVersion));
}

}  // namespace
