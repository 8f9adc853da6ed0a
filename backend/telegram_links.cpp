/*
 * Keeps one telegram_links row per user. The row first holds a hashed one-time code with an expiry
 * and, once the bot confirms that code, holds the linked Telegram username and timestamps instead.
 * issue_code stores only token_hash of the code, so confirm_code finds the row by hashing what the
 * user typed, and confirmation clears the code so it works once. Every method takes the database
 * lock; unlink and confirm_code also run in a transaction so their read and write happen together.
 */
#include "backend/telegram_links.h"

#include "backend/secure_token.h"

#include <algorithm>
#include <cctype>

namespace orvik::backend {

TelegramLinkCode TelegramLinks::issue_code(const std::string &user_id)
{
    const std::int64_t now = to_unix_ms(clock_());
    // With the 10-minute lifetime, expires_at is now plus 600000 ms and ttl_minutes is 10.
    TelegramLinkCode result{.code = random_code(code_length),
                            .expires_at = now + std::chrono::milliseconds(code_lifetime).count(),
                            .ttl_minutes = static_cast<int>(code_lifetime.count())};
    auto lock = db_.lock();
    // The upsert replaces any earlier code for this user, so only the latest one works; the link
    // columns are left as they are, so an existing link survives a new code.
    db_.prepare("INSERT INTO telegram_links (user_id, code_hash, code_expires_at) VALUES (?1, ?2, ?3) "
                "ON CONFLICT (user_id) DO UPDATE SET code_hash = ?2, code_expires_at = ?3")
        .bind_all(user_id, token_hash(result.code), result.expires_at)
        .run();
    return result;
}

TelegramLinkStatus TelegramLinks::status(const std::string &user_id)
{
    auto lock = db_.lock();
    auto query = db_.prepare("SELECT tg_username, linked_at, last_used_at, privacy_accepted_at FROM telegram_links "
                             "WHERE user_id = ?1 AND linked_at IS NOT NULL");
    query.bind_all(user_id);
    // A row that holds only a pending code counts as not linked and gives the default status.
    if (!query.step())
        return {};
    return {.linked = true,
            .tg_username = query.optional_text(0),
            .linked_at = query.optional_int64(1),
            .last_used_at = query.optional_int64(2),
            .privacy_accepted_at = query.optional_int64(3)};
}

bool TelegramLinks::unlink(const std::string &user_id)
{
    auto lock = db_.lock();
    return db_.transaction([&] {
        // The link state is read before the delete so the caller can tell a real unlink from
        // removing only a pending code, or nothing at all.
        auto query = db_.prepare("SELECT linked_at IS NOT NULL FROM telegram_links WHERE user_id = ?1");
        query.bind_all(user_id);
        const bool was_linked = query.step() && query.int64(0) != 0;
        db_.prepare("DELETE FROM telegram_links WHERE user_id = ?1").bind_all(user_id).run();
        return was_linked;
    });
}

std::optional<std::string> TelegramLinks::confirm_code(const std::string &code,
                                                       const std::optional<std::string> &tg_username)
{
    // People type codes by hand: ignore letter case.
    std::string normalised = code;
    // Upper-casing matches random_code's alphabet, which has only capitals and digits, so a code
    // typed in lower case hashes to the stored value.
    std::ranges::transform(normalised, normalised.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::int64_t now = to_unix_ms(clock_());
    auto lock = db_.lock();
    return db_.transaction([&]() -> std::optional<std::string> {
        // Expiry is exclusive: a code whose expires_at equals now no longer matches.
        auto find = db_.prepare("SELECT user_id FROM telegram_links WHERE code_hash = ?1 AND code_expires_at > ?2");
        find.bind_all(token_hash(normalised), now);
        if (!find.step())
            return std::nullopt;
        std::string user_id = find.text(0);
        // Clearing code_hash makes the code single-use; last_used_at is reset, and privacy
        // acceptance is recorded at the link time.
        db_.prepare("UPDATE telegram_links SET code_hash = NULL, code_expires_at = NULL, tg_username = ?2, "
                    "linked_at = ?3, last_used_at = NULL, privacy_accepted_at = ?3 WHERE user_id = ?1")
            .bind_all(user_id, tg_username, now)
            .run();
        return user_id;
    });
}

void TelegramLinks::mark_used(const std::string &user_id)
{
    const std::int64_t now = to_unix_ms(clock_());
    auto lock = db_.lock();
    // Only linked rows are updated; for a user with only a pending code, or with no row, nothing
    // changes.
    db_.prepare("UPDATE telegram_links SET last_used_at = ?2 WHERE user_id = ?1 AND linked_at IS NOT NULL")
        .bind_all(user_id, now)
        .run();
}

}  // namespace orvik::backend
