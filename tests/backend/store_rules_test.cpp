// Rules the stores apply on their own: synced settings checks, History
// cursors, the request quota.

#include "backend/history_store.h"
#include "backend/rate_limiter.h"
#include "backend/synced_settings.h"

#include <gtest/gtest.h>

namespace orvik::backend {
namespace {

// merge_settings_update returns either the merged settings or one exact error message. Members it
// does not know are ignored. Leading and trailing whitespace is trimmed before the checks, which
// is why "\tCtrl+Alt+D\n" is accepted while a tab inside "Alt+\tSpace" is refused.
TEST(SyncedSettingsUpdate, ChecksEachMemberAndKeepsTheRest)
{
    // Default settings; the final expectation shows their values for every member that the update
    // leaves out.
    const SyncedSettings current;
    const struct {
        nlohmann::json update;
        // A null `error` means the update must be accepted.
        const char *error;  // nullptr: accepted
    } cases[] = {
        {{{"mode", "exact_dictation"}, {"output_language", "fr"}, {"auto_copy", false}}, nullptr},
        {{{"mode", "translate"}, {"unknown_member", 1}}, nullptr},
        {{{"mode", "transcribe_only"}}, "mode must be one of: exact_dictation, clean_writing, translate"},
        {{{"input_language", "xx"}}, "input_language must be one of: auto, en, he, ru, es, fr, de, pt, zh, ja"},
        {{{"paste_behavior", 3}}, "paste_behavior must be a string"},
        {{{"auto_copy", "yes"}}, "auto_copy must be a boolean"},
        {{{"hotkey", "   "}}, "hotkey must be a non-empty string"},
        {{{"output_language", std::string(101, 'x')}}, "output_language must be at most 100 characters"},
        {{{"hotkey", "Ctrl+\x01"}}, "hotkey must not contain control characters"},
        {{{"hotkey", "Alt+\tSpace"}}, "hotkey must not contain control characters"},
        {{{"hotkey", "Ctrl+\x7f"}}, "hotkey must not contain control characters"},
        {{{"output_language", "e\nn"}}, "output_language must not contain control characters"},
        {{{"hotkey", "\tCtrl+Alt+D\n"}}, nullptr},
        {nlohmann::json::array(), "settings must be an object"},
    };
    for (const auto &c : cases) {
        const auto merged = merge_settings_update(current, c.update);
        if (c.error) {
            ASSERT_FALSE(merged) << c.update.dump();
            // The message is compared in full, so any change to its wording breaks this check.
            EXPECT_EQ(merged.error(), c.error);
        } else {
            ASSERT_TRUE(merged) << merged.error();
        }
    }
    // Only mode and hotkey change; the other four members keep their current values, and the
    // hotkey loses its surrounding spaces.
    const auto merged = merge_settings_update(current, {{"mode", "exact_dictation"}, {"hotkey", " Ctrl+Shift+D "}});
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->to_json(), (nlohmann::json{{"mode", "exact_dictation"},
                                                 {"input_language", "auto"},
                                                 {"output_language", "en"},
                                                 {"paste_behavior", "direct"},
                                                 {"auto_copy", true},
                                                 {"hotkey", "Ctrl+Shift+D"}}));
}

// A cursor is "h" followed by a positive decimal number that fits. A missing prefix, empty digits,
// zero, a sign, trailing characters or overflow all give no value.
TEST(HistoryCursor, AcceptsOnlyCursorsItHandsOut)
{
    EXPECT_EQ(HistoryStore::parse_cursor("h42"), 42);
    for (const char *bad : {"", "h", "42", "h-1", "h0", "h4x", "h99999999999999999999", "x42"})
        EXPECT_FALSE(HistoryStore::parse_cursor(bad)) << bad;
}

// A settable clock drives a limit of 2 requests per 10 seconds for each owner, with at most 2
// owners remembered.
TEST(RateLimiter, RefusesBeyondTheWindowAndForgetsOldRequests)
{
    std::int64_t now_ms = 1'000'000;
    Clock clock = [&] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(now_ms)); };
    RateLimiter limiter({.enabled = true, .max_requests = 2, .window_seconds = 10, .max_tracked_owners = 2}, clock);
    EXPECT_TRUE(limiter.allow("a"));
    EXPECT_TRUE(limiter.allow("a"));
    EXPECT_FALSE(limiter.allow("a"));
    EXPECT_TRUE(limiter.allow("b"));  // owners are counted apart
    // 10 001 ms puts the earlier requests just outside the 10 000 ms window, so "a" is allowed
    // again.
    now_ms += 10'001;
    EXPECT_TRUE(limiter.allow("a"));

    // A third owner pushes out the one seen longest ago ("b"), whose count
    // starts afresh.
    EXPECT_TRUE(limiter.allow("c"));
    EXPECT_TRUE(limiter.allow("b"));
    EXPECT_TRUE(limiter.allow("b"));
    EXPECT_FALSE(limiter.allow("b"));

    // A disabled limiter allows every request, even with a limit of 1.
    RateLimiter off({.enabled = false, .max_requests = 1, .window_seconds = 10, .max_tracked_owners = 1}, clock);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(off.allow("a"));
}

}  // namespace
}  // namespace orvik::backend
