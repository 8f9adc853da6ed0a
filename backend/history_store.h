#pragma once
// Kept dictations: newest first, paged with an opaque cursor, deleted after
// the retention period.

#include "backend/clock.h"
#include "backend/database.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvik::backend {

struct HistoryItem {
    std::string id;
    std::string job_id;
    std::string text;
    std::string mode;
    std::string source;
    std::string input_language;
    std::int64_t created_at = 0;
};

struct HistoryPage {
    std::vector<HistoryItem> items;
    // Present when older items exist; passed back as `before`.
    std::optional<std::string> next_cursor;
};

class HistoryStore {
public:
    static constexpr auto retention = std::chrono::days(14);
    static constexpr int default_limit = 50;
    static constexpr int max_limit = 100;

    HistoryStore(Database &db, Clock clock) : db_(db), clock_(std::move(clock)) {}

    HistoryItem add(const std::string &user_id, const std::string &job_id, const std::string &text,
                    const std::string &mode, const std::string &source, const std::string &input_language);

    // Up to `limit` (1…max_limit) items older than the cursor's position;
    // items past retention are never returned.
    HistoryPage list(const std::string &user_id, int limit, std::optional<std::int64_t> before);

    // A cursor handed out by `list`, or nothing when the text is not one.
    static std::optional<std::int64_t> parse_cursor(const std::string &text);

    std::int64_t clear(const std::string &user_id);
    // False when the user has no item with that id.
    bool remove(const std::string &user_id, const std::string &item_id);
    // Deletes every item past retention; returns how many went.
    std::int64_t purge_expired();

private:
    std::int64_t oldest_kept() const;

    Database &db_;
    Clock clock_;
};

}  // namespace orvik::backend
