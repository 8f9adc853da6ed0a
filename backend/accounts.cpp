#include "backend/accounts.h"

#include "backend/secure_token.h"

namespace orvik::backend {

namespace {

std::int64_t ms(std::chrono::milliseconds d)
{
    return d.count();
}

}  // namespace

Registration AccountStore::register_device(const std::string &email, const std::string &device_name,
                                           const std::string &platform, bool require_confirmation)
{
    Registration result;
    result.session_token = random_token();
    if (require_confirmation)
        result.confirmation_code = random_token();
    const std::int64_t created = now();

    auto lock = db_.lock();
    db_.transaction([&] {
        UserRecord user{.id = "", .email = email};
        {
            auto find = db_.prepare("SELECT id FROM users WHERE email = ?1");
            find.bind_all(email);
            if (find.step()) {
                user.id = find.text(0);
            } else {
                user.id = random_id("usr");
                db_.prepare("INSERT INTO users (id, email, created_at) VALUES (?1, ?2, ?3)")
                    .bind_all(user.id, email, created)
                    .run();
            }
        }
        DeviceRecord device{.id = random_id("dev"),
                            .name = device_name,
                            .platform = platform,
                            .created_at = created,
                            .revoked_at = std::nullopt};
        db_.prepare("INSERT INTO devices (id, user_id, name, platform, created_at) VALUES (?1, ?2, ?3, ?4, ?5)")
            .bind_all(device.id, user.id, device.name, device.platform, created)
            .run();

        const std::string session_id = random_id("ses");
        const std::int64_t expires = created + ms(session_lifetime);
        std::optional<std::string> code_hash;
        std::optional<std::int64_t> confirmed_at;
        if (result.confirmation_code)
            code_hash = token_hash(*result.confirmation_code);
        else
            confirmed_at = created;
        db_.prepare("INSERT INTO sessions (id, user_id, device_id, token_hash, created_at, expires_at, confirmed_at, "
                    "confirm_code_hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
            .bind_all(session_id, user.id, device.id, token_hash(result.session_token), created, expires, confirmed_at,
                      code_hash)
            .run();
        result.context =
            SessionContext{.user = user, .device = device, .session_id = session_id, .expires_at = expires};
    });
    return result;
}

std::optional<std::string> AccountStore::confirm(const std::string &code)
{
    const std::int64_t at = now();
    auto lock = db_.lock();
    return db_.transaction([&]() -> std::optional<std::string> {
        auto find = db_.prepare("SELECT s.id, u.email FROM sessions s JOIN users u ON u.id = s.user_id "
                                "JOIN devices d ON d.id = s.device_id "
                                "WHERE s.confirm_code_hash = ?1 AND s.confirmed_at IS NULL AND s.revoked_at IS NULL "
                                "AND d.revoked_at IS NULL AND s.created_at > ?2 AND s.expires_at > ?3");
        find.bind_all(token_hash(code), at - ms(confirmation_window), at);
        if (!find.step())
            return std::nullopt;
        const std::string session_id = find.text(0);
        std::string email = find.text(1);
        // The code is single-use: it is dropped once the session is confirmed.
        db_.prepare("UPDATE sessions SET confirmed_at = ?1, confirm_code_hash = NULL WHERE id = ?2")
            .bind_all(at, session_id)
            .run();
        return email;
    });
}

std::optional<SessionContext> AccountStore::authenticate(const std::string &token)
{
    if (token.empty())
        return std::nullopt;
    const std::int64_t at = now();
    auto lock = db_.lock();
    auto find = db_.prepare("SELECT s.id, s.expires_at, u.id, u.email, d.id, d.name, d.platform, d.created_at "
                            "FROM sessions s JOIN users u ON u.id = s.user_id JOIN devices d ON d.id = s.device_id "
                            "WHERE s.token_hash = ?1 AND s.confirmed_at IS NOT NULL AND s.revoked_at IS NULL "
                            "AND d.revoked_at IS NULL AND s.expires_at > ?2");
    find.bind_all(token_hash(token), at);
    if (!find.step())
        return std::nullopt;
    return SessionContext{
        .user = {.id = find.text(2), .email = find.text(3)},
        .device = {.id = find.text(4),
                   .name = find.text(5),
                   .platform = find.text(6),
                   .created_at = find.int64(7),
                   .revoked_at = std::nullopt},
        .session_id = find.text(0),
        .expires_at = find.int64(1),
    };
}

std::vector<DeviceRecord> AccountStore::devices(const std::string &user_id)
{
    auto lock = db_.lock();
    auto query = db_.prepare(
        "SELECT id, name, platform, created_at, revoked_at FROM devices WHERE user_id = ?1 ORDER BY created_at, id");
    query.bind_all(user_id);
    std::vector<DeviceRecord> list;
    while (query.step()) {
        list.push_back({.id = query.text(0),
                        .name = query.text(1),
                        .platform = query.text(2),
                        .created_at = query.int64(3),
                        .revoked_at = query.optional_int64(4)});
    }
    return list;
}

void AccountStore::revoke_session(const std::string &session_id)
{
    const std::int64_t at = now();
    auto lock = db_.lock();
    db_.prepare("UPDATE sessions SET revoked_at = ?1 WHERE id = ?2 AND revoked_at IS NULL")
        .bind_all(at, session_id)
        .run();
}

bool AccountStore::revoke_device(const std::string &user_id, const std::string &device_id)
{
    const std::int64_t at = now();
    auto lock = db_.lock();
    return db_.transaction([&] {
        auto find = db_.prepare("SELECT revoked_at FROM devices WHERE id = ?1 AND user_id = ?2");
        find.bind_all(device_id, user_id);
        if (!find.step())
            return false;
        db_.prepare("UPDATE devices SET revoked_at = ?1 WHERE id = ?2 AND revoked_at IS NULL")
            .bind_all(at, device_id)
            .run();
        db_.prepare("UPDATE sessions SET revoked_at = ?1 WHERE device_id = ?2 AND revoked_at IS NULL")
            .bind_all(at, device_id)
            .run();
        return true;
    });
}

std::optional<UserRecord> AccountStore::find_user(const std::string &email)
{
    auto lock = db_.lock();
    auto find = db_.prepare("SELECT id, email FROM users WHERE email = ?1");
    find.bind_all(email);
    if (!find.step())
        return std::nullopt;
    return UserRecord{.id = find.text(0), .email = find.text(1)};
}

std::optional<UserRecord> AccountStore::most_recent_user()
{
    auto lock = db_.lock();
    auto find = db_.prepare(
        "SELECT u.id, u.email FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.confirmed_at IS NOT NULL AND s.revoked_at IS NULL ORDER BY s.confirmed_at DESC, s.rowid DESC LIMIT 1");
    if (!find.step())
        return std::nullopt;
    return UserRecord{.id = find.text(0), .email = find.text(1)};
}

}  // namespace orvik::backend
