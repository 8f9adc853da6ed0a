/*
 * Stores each user's history items in a database table and reads them back newest first in pages.
 * Every read and targeted delete treats items older than the retention window, measured from the
 * injected clock, as gone, while purge_expired removes them for good. Pages are keyed by the
 * table's seq column, and the cursor a page hands out is that seq with a prefix, which
 * parse_cursor turns back into the bound for the next query. Each method takes the database lock
 * before preparing its statement.
 */
#include "backend/history_store.h"

#include "backend/secure_token.h"

#include <algorithm>
#include <charconv>

namespace orvik::backend {

namespace {

// Cursors are the item's position in insertion order, prefixed so that they
// read as opaque tokens rather than counts a client might do sums with.
constexpr std::string_view cursor_prefix = "h";

}  // namespace

std::int64_t HistoryStore::oldest_kept() const
{
    // Cut-off in Unix milliseconds: with now at 1000000 and a retention of 600000 ms, items
    // created before 400000 count as expired.
    return to_unix_ms(clock_()) - std::chrono::duration_cast<std::chrono::milliseconds>(retention).count();
}

HistoryItem HistoryStore::add(const std::string &user_id, const std::string &job_id, const std::string &text,
                              const std::string &mode, const std::string &source, const std::string &input_language)
{
    // The id is random; ordering comes from seq, which the table assigns on insert.
    HistoryItem item{.id = random_id("hst"),
                     .job_id = job_id,
                     .text = text,
                     .mode = mode,
                     .source = source,
                     .input_language = input_language,
                     .created_at = to_unix_ms(clock_())};
    auto lock = db_.lock();
    db_.prepare("INSERT INTO history (id, user_id, job_id, text, mode, source, input_language, created_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind_all(item.id, user_id, item.job_id, item.text, item.mode, item.source, item.input_language,
                  item.created_at)
        .run();
    return item;
}

HistoryPage HistoryStore::list(const std::string &user_id, int limit, std::optional<std::int64_t> before)
{
    // Keeps the page size within 1..max_limit whatever a caller passes.
    limit = std::clamp(limit, 1, max_limit);
    const std::int64_t oldest = oldest_kept();
    auto lock = db_.lock();
    auto query = db_.prepare("SELECT seq, id, job_id, text, mode, source, input_language, created_at FROM history "
                             "WHERE user_id = ?1 AND created_at >= ?2 AND seq < ?3 ORDER BY seq DESC LIMIT ?4");
    // One row more than asked tells whether an older page exists.
    query.bind_all(user_id, oldest, before.value_or(INT64_MAX), limit + 1);
    HistoryPage page;
    std::int64_t last_seq = 0;
    while (query.step()) {
        // When the extra row appears, the cursor is the seq of the last item kept: a limit of 2
        // over seqs 9, 7 and 4 returns 9 and 7 with cursor h7, and the next page asks for seq
        // below 7.
        if (static_cast<int>(page.items.size()) == limit) {
            page.next_cursor = std::string(cursor_prefix) + std::to_string(last_seq);
            break;
        }
        last_seq = query.int64(0);
        page.items.push_back({.id = query.text(1),
                              .job_id = query.text(2),
                              .text = query.text(3),
                              .mode = query.text(4),
                              .source = query.text(5),
                              .input_language = query.text(6),
                              .created_at = query.int64(7)});
    }
    return page;
}

std::optional<std::int64_t> HistoryStore::parse_cursor(const std::string &text)
{
    // A bare prefix, trailing text, a sign other than minus, or a zero or negative number is
    // refused, so a value returned is a positive seq.
    if (!text.starts_with(cursor_prefix) || text.size() == cursor_prefix.size())
        return std::nullopt;
    std::int64_t value = 0;
    const char *first = text.data() + cursor_prefix.size();
    const char *last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || value <= 0)
        return std::nullopt;
    return value;
}

std::int64_t HistoryStore::clear(const std::string &user_id)
{
    const std::int64_t oldest = oldest_kept();
    auto lock = db_.lock();
    // One transaction, so the count reported matches the rows the delete removes.
    return db_.transaction([&] {
        // Only what the user could still see counts as deleted; expired rows
        // go too, silently.
        auto count = db_.prepare("SELECT COUNT(*) FROM history WHERE user_id = ?1 AND created_at >= ?2");
        count.bind_all(user_id, oldest);
        count.step();
        const std::int64_t visible = count.int64(0);
        db_.prepare("DELETE FROM history WHERE user_id = ?1").bind_all(user_id).run();
        return visible;
    });
}

bool HistoryStore::remove(const std::string &user_id, const std::string &item_id)
{
    const std::int64_t oldest = oldest_kept();
    auto lock = db_.lock();
    // Expired items count as not found, matching what list shows.
    db_.prepare("DELETE FROM history WHERE user_id = ?1 AND id = ?2 AND created_at >= ?3")
        .bind_all(user_id, item_id, oldest)
        .run();
    return db_.changes() > 0;
}

std::int64_t HistoryStore::purge_expired()
{
    const std::int64_t oldest = oldest_kept();
    auto lock = db_.lock();
    // Removes every user's expired rows and returns how many went.
    db_.prepare("DELETE FROM history WHERE created_at < ?1").bind_all(oldest).run();
    return db_.changes();
}

}  // namespace orvik::backend
