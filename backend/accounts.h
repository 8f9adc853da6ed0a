#pragma once
// Users, their devices and the device sessions that authorise every call.
// Session tokens leave this store once, at registration; afterwards only
// their SHA-256 hashes exist.

#include "backend/clock.h"
#include "backend/database.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvik::backend {

struct UserRecord {
    std::string id;
    std::string email;
};

struct DeviceRecord {
    std::string id;
    std::string name;
    std::string platform;
    std::int64_t created_at = 0;
    std::optional<std::int64_t> revoked_at;
};

// Who is calling: the result of checking a bearer token.
struct SessionContext {
    UserRecord user;
    DeviceRecord device;
    std::string session_id;
    std::int64_t expires_at = 0;
};

struct Registration {
    SessionContext context;
    std::string session_token;
    // Set when the session waits for the e-mailed link: the code in that link.
    std::optional<std::string> confirmation_code;
};

class AccountStore {
public:
    static constexpr auto session_lifetime = std::chrono::days(90);
    static constexpr auto confirmation_window = std::chrono::hours(24);

    AccountStore(Database &db, Clock clock) : db_(db), clock_(std::move(clock)) {}

    // Finds or creates the user (by e-mail, already normalised), adds a new
    // device and opens a session for it. With `require_confirmation` the
    // session only becomes usable once `confirm` sees its code.
    Registration register_device(const std::string &email, const std::string &device_name, const std::string &platform,
                                 bool require_confirmation);

    // Confirms the pending session whose link carries `code`; returns the
    // user's e-mail, or nothing for an unknown, used or expired code.
    std::optional<std::string> confirm(const std::string &code);

    // A confirmed, unrevoked, unexpired session on an unrevoked device.
    std::optional<SessionContext> authenticate(const std::string &token);

    std::vector<DeviceRecord> devices(const std::string &user_id);
    void revoke_session(const std::string &session_id);
    // Revokes one of the user's own devices and every session on it; false
    // when the user has no such device.
    bool revoke_device(const std::string &user_id, const std::string &device_id);

    std::optional<UserRecord> find_user(const std::string &email);
    // The user who signed in most recently: whom a single-user backend's
    // command-line deliveries are meant for.
    std::optional<UserRecord> most_recent_user();

private:
    std::int64_t now() const { return to_unix_ms(clock_()); }

    Database &db_;
    Clock clock_;
};

}  // namespace orvik::backend
