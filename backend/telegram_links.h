#pragma once
// Links between an account and a Telegram user, made with a one-time code
// that the user sends to the service's bot.

#include "backend/clock.h"
#include "backend/database.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orvik::backend {

struct TelegramLinkCode {
    std::string code;
    std::int64_t expires_at = 0;
    int ttl_minutes = 0;
};

struct TelegramLinkStatus {
    bool linked = false;
    std::optional<std::string> tg_username;
    std::optional<std::int64_t> linked_at;
    std::optional<std::int64_t> last_used_at;
    std::optional<std::int64_t> privacy_accepted_at;
};

class TelegramLinks {
public:
    static constexpr auto code_lifetime = std::chrono::minutes(10);
    static constexpr std::size_t code_length = 8;

    TelegramLinks(Database &db, Clock clock) : db_(db), clock_(std::move(clock)) {}

    // A fresh code for the user; an earlier unused code stops working.
    TelegramLinkCode issue_code(const std::string &user_id);
    TelegramLinkStatus status(const std::string &user_id);
    // Removes the link and any pending code; returns whether a link existed.
    bool unlink(const std::string &user_id);

    // What the bot does when a user sends "/link CODE": links the account the
    // code was issued to. Returns that user's id, or nothing for an unknown,
    // used or expired code.
    std::optional<std::string> confirm_code(const std::string &code, const std::optional<std::string> &tg_username);
    // Notes that a linked account just delivered a dictation through the bot.
    void mark_used(const std::string &user_id);

private:
    Database &db_;
    Clock clock_;
};

}  // namespace orvik::backend
