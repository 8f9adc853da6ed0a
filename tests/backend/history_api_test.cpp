// History over loopback: cursor paging, the limit and cursor rules,
// deleting, clearing, and the 14-day retention.

#include "backend_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace orvik::backend::testing {
namespace {

// Each test gets a fresh LocalBackend and a token for ada. `token` is declared after `backend`, so
// it is initialized after it and `sign_in` runs on a backend that already exists.
class HistoryApi : public ::testing::Test {
protected:
    // Adds `count` items, oldest first, with texts "item 0", "item 1", …
    void add_items(int count)
    {
        // This runs after the fixture's `sign_in`, and the pointer from `find_user` is used
        // without a null check.
        const std::string user = backend.context().accounts.find_user("ada@example.com")->id;
        // Items go straight into the history store, not over HTTP. Each one is newer than the
        // last, so newest-first listings start at "item count-1".
        for (int i = 0; i < count; ++i)
            backend.context().history.add(user, "job", "item " + std::to_string(i), "clean", "desktop", "en");
    }

    LocalBackend backend;
    std::string token = backend.sign_in("ada@example.com");
};

// With 7 items and a limit of 3, the pages hold 3, 3 and 1 items. All seven texts must come back
// once each, in strict newest-first order.
TEST_F(HistoryApi, PagesNewestFirstWithoutGapsOrRepeats)
{
    add_items(7);
    std::vector<std::string> texts;
    std::string cursor;
    int pages = 0;
    do {
        const Reply page =
            backend.get("/api/desktop/history?limit=3" + (cursor.empty() ? "" : "&before=" + cursor), token);
        ASSERT_EQ(page.status, 200) << page.body;
        for (const auto &item : page.json["items"]) {
            for (const char *member : {"id", "job_id", "text", "mode", "source", "input_language", "created_at"})
                EXPECT_TRUE(item[member].is_string() && !item[member].get<std::string>().empty()) << member;
            texts.push_back(item["text"]);
        }
        // A page without `next_cursor` leaves `cursor` empty, which ends the loop. The `pages <
        // 10` cap makes a server that never stops handing out cursors fail instead of looping
        // forever.
        cursor = page.json.value("next_cursor", "");
        ++pages;
    } while (!cursor.empty() && pages < 10);
    // Three pages means the third page, holding "item 0", carried no cursor.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"item 6", "item 5", "item 4", "item 3", "item 2", "item 1", "item 0"}));
}

TEST_F(HistoryApi, LimitAndCursorRules)
{
    // There are 101 items, so even the largest page of 100 leaves one behind for the last-page
    // check below.
    add_items(101);
    // The cases expect a default page of 50 and a limit clamped to 1..100, so 0 and -4 give 1 and
    // 500 gives 100. A `before` of only spaces counts as no cursor. A non-integer limit or a
    // malformed cursor gets 422 with a string `detail`.
    const struct {
        const char *query;
        int status;
        std::size_t items;
    } cases[] = {
        {"", 200, 50},
        {"?limit=0", 200, 1},
        {"?limit=500", 200, 100},
        {"?limit=-4", 200, 1},
        {"?limit=7&before=%20%20", 200, 7},
        {"?limit=2.9", 422, 0},
        {"?limit=many", 422, 0},
        {"?before=h0", 422, 0},
        {"?before=somewhere", 422, 0},
    };
    for (const auto &c : cases) {
        const Reply page = backend.get(std::string("/api/desktop/history") + c.query, token);
        EXPECT_EQ(page.status, c.status) << c.query << ": " << page.body;
        if (c.status == 200)
            EXPECT_EQ(page.json["items"].size(), c.items) << c.query;
        else
            EXPECT_TRUE(page.json["detail"].is_string());
    }
    // The last page carries no cursor.
    const Reply all = backend.get("/api/desktop/history?limit=100", token);
    // 100 of the 101 items come back first, so this second page holds exactly the oldest one.
    const Reply rest =
        backend.get("/api/desktop/history?limit=100&before=" + all.json["next_cursor"].get<std::string>(), token);
    EXPECT_EQ(rest.json["items"].size(), 1u);
    EXPECT_FALSE(rest.json.contains("next_cursor"));
}

TEST_F(HistoryApi, DeleteOneAndClearAll)
{
    add_items(3);
    const Reply before = backend.get("/api/desktop/history", token);
    // The list is newest first, so index 1 is "item 1".
    const std::string middle = before.json["items"][1]["id"];
    EXPECT_EQ(backend.del("/api/desktop/history/" + middle, token).status, 200);
    // Deleting the same id again finds nothing.
    EXPECT_EQ(backend.del("/api/desktop/history/" + middle, token).status, 404);

    const Reply after = backend.get("/api/desktop/history", token);
    std::set<std::string> texts;
    for (const auto &item : after.json["items"])
        texts.insert(item["text"]);
    EXPECT_EQ(texts, (std::set<std::string>{"item 0", "item 2"}));

    const Reply cleared = backend.del("/api/desktop/history", token);
    ASSERT_EQ(cleared.status, 200);
    // Clearing reports how many items it removed: the two that were left.
    EXPECT_EQ(cleared.json, (nlohmann::json{{"ok", true}, {"deleted", 2}}));
    EXPECT_TRUE(backend.get("/api/desktop/history", token).json["items"].empty());
}

TEST_F(HistoryApi, ItemsGoAfterFourteenDays)
{
    add_items(1);
    // The first item is now 13 days old and the second is brand new.
    backend.advance_clock(std::chrono::days(13));
    add_items(1);
    EXPECT_EQ(backend.get("/api/desktop/history", token).json["items"].size(), 2u);

    // The first item is now 14 days and 1 minute old, and the second is 1 day and 1 minute old.
    backend.advance_clock(std::chrono::days(1) + std::chrono::minutes(1));
    const Reply page = backend.get("/api/desktop/history", token);
    // Listing already leaves out the expired item, before any purge has run.
    ASSERT_EQ(page.json["items"].size(), 1u);
    // The clock moved past 14 days for the first item only.
    EXPECT_EQ(backend.context().history.purge_expired(), 1);
    // Only the newer item was still stored, so clearing removes one.
    EXPECT_EQ(backend.del("/api/desktop/history", token).json["deleted"], 1);
}

}  // namespace
}  // namespace orvik::backend::testing
