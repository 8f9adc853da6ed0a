// The ActiveWindowContext record built from what the system reports.

#include "src/text/window_context.h"
#include "tests/src/text/text_fixture.h"

using namespace orvik;

namespace {

// Builds the expected record; appKey is "unknown" in every case here, and process, bundle and
// title are each a string or null.
QJsonObject record(const char *matched_by, QJsonValue process, QJsonValue bundle, QJsonValue title,
                   const char *confidence)
{
    return {{"appKey", "unknown"}, {"matchedBy", matched_by}, {"rawProcess", process},
            {"rawBundle", bundle}, {"rawTitle", title},       {"confidence", confidence}};
}

// The cases trace the rules. Every member is trimmed, and a blank or empty one becomes null. An
// application id gives matchedBy "bundle" and high confidence with or without a title. A title
// alone gives "title" and low confidence. A process alone, or no window at all, gives "unknown"
// and low confidence, though a process is still recorded as rawProcess.
TEST(WindowContextRecord, FollowsTheMatchingRules)
{
    using platform::ActiveWindowInfo;
    const QJsonValue null = QJsonValue::Null;
    struct Case {
        const char *name;
        std::optional<ActiveWindowInfo> window;
        QJsonObject expected;
    } cases[] = {
        {"no active window gives the unknown context", std::nullopt, record("unknown", null, null, null, "low")},
        {"application id and title, trimmed",
         ActiveWindowInfo{" org.gnome.TextEditor\n", "gnome-text-editor", "Notes.txt\n"},
         record("bundle", "gnome-text-editor", "org.gnome.TextEditor", "Notes.txt", "high")},
        {"an id without a title is still high", ActiveWindowInfo{"com.slack.Slack", "slack", ""},
         record("bundle", "slack", "com.slack.Slack", null, "high")},
        {"only a title", ActiveWindowInfo{std::nullopt, "firefox", "Inbox - Mail"},
         record("title", "firefox", null, "Inbox - Mail", "low")},
        {"blank members count as absent", ActiveWindowInfo{"  ", " ", "\t"},
         record("unknown", null, null, null, "low")},
        {"a process alone matches nothing", ActiveWindowInfo{std::nullopt, "xterm", std::nullopt},
         record("unknown", "xterm", null, null, "low")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(native::window_context_record(c.window), c.expected);
    }
}

using WindowContextCommand = test::TextCommandsTest;

TEST_F(WindowContextCommand, AnswersTheRecordOfTheActiveWindow)
{
    // The command reads the fake window source set here. A title with a non-ASCII dash comes back
    // unchanged.
    windows_->window = platform::ActiveWindowInfo{"org.kde.kate", "kate", "todo.md — Kate"};
    auto result = invoke("get_active_window_context");
    ASSERT_TRUE(result) << qPrintable(result.error());
    EXPECT_EQ(result->toObject(), record("bundle", "kate", "org.kde.kate", "todo.md — Kate", "high"));
}

}  // namespace
