/*
 * Implements AccountStore over the shared Database. Every public method takes db_.lock() first,
 * and changes spanning several statements run inside db_.transaction. Tokens and confirmation
 * codes are stored only as token_hash values, and lookups hash the presented string to compare. A
 * session is usable once confirmed_at is set: register_device sets it at once or stores a code
 * hash, which confirm or confirm_device later clears. Times are Unix milliseconds taken from the
 * clock.
 */
#include "backend/accounts.h"

#include "backend/secure_token.h"

namespace orvik::backend {

namespace {

// Turns a duration into a count of milliseconds so it can be added to Unix-millisecond times: 90
// days gives 7,776,000,000 and 24 hours 86,400,000.
std::int64_t ms(std::chrono::milliseconds d)
{
    return d.count();
}

}  // namespace

Registration AccountStore::register_device(const std::string &email, const std::string &device_name,
                                           const std::string &platform, bool always_confirm)
{
    Registration result;
    // The token and time are made before the lock, which then covers only the database work.
    result.session_token = random_token();
    const std::int64_t created = now();

    auto lock = db_.lock();
    db_.transaction([&] {
        UserRecord user{.id = "", .email = email};
        // A known address always gets a confirmation code, whatever always_confirm says, and keeps
        // its stored e-mail and id.
        if (auto existing = find_user_locked(email)) {
            user = std::move(*existing);
            result.confirmation_code = random_token();
        } else {
            user.id = random_id("usr");
            db_.prepare("INSERT INTO users (id, email, created_at) VALUES (?1, ?2, ?3)")
                .bind_all(user.id, email, created)
                .run();
            if (always_confirm)
                result.confirmation_code = random_token();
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
        // A session made at 1,000 ms expires at 7,776,001,000.
        const std::int64_t expires = created + ms(session_lifetime);
        std::optional<std::string> code_hash;
        std::optional<std::int64_t> confirmed_at;
        // Exactly one of the two is set: a waiting session stores the code's hash with no
        // confirmed_at, and a ready one is confirmed at its creation time.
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
        // The code must belong to a session created within the last 86,400,000 ms: a code 25 hours
        // old matches nothing even though its session expires much later.
        find.bind_all(token_hash(code), at - ms(confirmation_window), at);
        if (!find.step())
            return std::nullopt;
        // Only the first matching row is used.
        const std::string session_id = find.text(0);
        std::string email = find.text(1);
        // The code is single-use: it is dropped once the session is confirmed.
        db_.prepare("UPDATE sessions SET confirmed_at = ?1, confirm_code_hash = NULL WHERE id = ?2")
            .bind_all(at, session_id)
            .run();
        return email;
    });
}

std::vector<PendingSignIn> AccountStore::pending_sign_ins(const std::optional<std::string> &email)
{
    const std::int64_t at = now();
    auto lock = db_.lock();
    // A null ?3 lists every account's waiting sign-ins; a given e-mail is compared regardless of
    // case. Ordering by rowid after created_at keeps sign-ins with equal times in insertion order.
    auto query = db_.prepare("SELECT u.email, d.id, d.name, d.platform, s.created_at FROM sessions s "
                             "JOIN users u ON u.id = s.user_id JOIN devices d ON d.id = s.device_id "
                             "WHERE s.confirm_code_hash IS NOT NULL AND s.confirmed_at IS NULL "
                             "AND s.revoked_at IS NULL AND d.revoked_at IS NULL AND s.created_at > ?1 "
                             "AND s.expires_at > ?2 AND (?3 IS NULL OR u.email = ?3 COLLATE NOCASE) "
                             "ORDER BY s.created_at, s.rowid");
    query.bind_all(at - ms(confirmation_window), at, email);
    std::vector<PendingSignIn> list;
    while (query.step()) {
        list.push_back({.email = query.text(0),
                        .device_id = query.text(1),
                        .device_name = query.text(2),
                        .platform = query.text(3),
                        .requested_at = query.int64(4)});
    }
    return list;
}

bool AccountStore::confirm_device(const std::string &device_id)
{
    const std::int64_t at = now();
    auto lock = db_.lock();
    // One statement confirms every waiting session of the device inside the same 24-hour window
    // that confirm uses, and clears each one's code so the e-mailed link no longer works.
    db_.prepare("UPDATE sessions SET confirmed_at = ?1, confirm_code_hash = NULL WHERE device_id = ?2 "
                "AND confirm_code_hash IS NOT NULL AND confirmed_at IS NULL AND revoked_at IS NULL "
                "AND created_at > ?3 AND expires_at > ?1 "
                "AND device_id IN (SELECT id FROM devices WHERE revoked_at IS NULL)")
        .bind_all(at, device_id, at - ms(confirmation_window))
        .run();
    // changes() counts the rows the last statement touched, so this is true once at least one
    // session was confirmed.
    return db_.changes() > 0;
}

std::optional<SessionContext> AccountStore::authenticate(const std::string &token)
{
    // An empty token is refused before any hashing or locking.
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
    // Revoked devices are still listed, with revoked_at set; a device whose sessions were all left
    // unconfirmed is not.
    auto query = db_.prepare("SELECT id, name, platform, created_at, revoked_at FROM devices d WHERE user_id = ?1 "
                             "AND EXISTS (SELECT 1 FROM sessions s WHERE s.device_id = d.id "
                             "AND s.confirmed_at IS NOT NULL) ORDER BY created_at, id");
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
    // The revoked_at IS NULL condition keeps the first revocation time; an unknown or already
    // revoked id changes nothing, silently.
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
        // The SELECT ties the device to this user, so one user cannot revoke another's device; a
        // device already revoked still returns true.
        if (!find.step())
            return false;
        // Both updates skip rows already revoked, so earlier revocation times stay as they were.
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
    return find_user_locked(email);
}

// The caller must already hold db_.lock(); register_device calls this inside its own transaction.
std::optional<UserRecord> AccountStore::find_user_locked(const std::string &email)
{
    // Addresses are kept in lower case; a database from before that rule
    // may differ in case, and then its oldest account is the one.
    auto find =
        db_.prepare("SELECT id, email FROM users WHERE email = ?1 COLLATE NOCASE ORDER BY created_at, rowid LIMIT 1");
    find.bind_all(email);
    if (!find.step())
        return std::nullopt;
    return UserRecord{.id = find.text(0), .email = find.text(1)};
}

std::optional<UserRecord> AccountStore::most_recent_user()
{
    auto lock = db_.lock();
    // The newest confirmation among confirmed, unrevoked sessions wins, with rowid breaking ties;
    // neither expiry nor device revocation is checked here.
    auto find = db_.prepare(
        "SELECT u.id, u.email FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.confirmed_at IS NOT NULL AND s.revoked_at IS NULL ORDER BY s.confirmed_at DESC, s.rowid DESC LIMIT 1");
    if (!find.step())
        return std::nullopt;
    return UserRecord{.id = find.text(0), .email = find.text(1)};
}

}  // namespace orvik::backend
