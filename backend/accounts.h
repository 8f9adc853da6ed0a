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

// A device whose sign-in waits for its account's owner to confirm it.
struct PendingSignIn {
    std::string email;
    std::string device_id;
    std::string device_name;
    std::string platform;
    std::int64_t requested_at = 0;
};

class AccountStore {
public:
    static constexpr auto session_lifetime = std::chrono::days(90);
    static constexpr auto confirmation_window = std::chrono::hours(24);

    AccountStore(Database &db, Clock clock) : db_(db), clock_(std::move(clock)) {}

    // Finds (by e-mail, regardless of case) or creates the user, adds a new
    // device and opens a session for it. A session for an account that
    // already exists, or any session with `always_confirm`, only becomes
    // usable once the owner confirms it (`confirm` with the code, or
    // `confirm_device`): whoever types an address does not thereby own it.
    Registration register_device(const std::string &email, const std::string &device_name, const std::string &platform,
                                 bool always_confirm);

    // Confirms the pending session whose link carries `code`; returns the
    // user's e-mail, or nothing for an unknown, used or expired code.
    std::optional<std::string> confirm(const std::string &code);

    // Sign-ins still waiting for confirmation, oldest first; only those of
    // `email` when it is given.
    std::vector<PendingSignIn> pending_sign_ins(const std::optional<std::string> &email);
    // Confirms the waiting sign-in of a device; false when none waits.
    bool confirm_device(const std::string &device_id);

    // A confirmed, unrevoked, unexpired session on an unrevoked device.
    std::optional<SessionContext> authenticate(const std::string &token);

    // The user's devices that were ever signed in (one still waiting for
    // confirmation is not theirs yet).
    std::vector<DeviceRecord> devices(const std::string &user_id);
    void revoke_session(const std::string &session_id);
    // Revokes one of the user's own devices and every session on it; false
    // when the user has no such device.
    bool revoke_device(const std::string &user_id, const std::string &device_id);

    // By e-mail, regardless of case.
    std::optional<UserRecord> find_user(const std::string &email);
    // The user who signed in most recently: whom a single-user backend's
    // command-line deliveries are meant for.
    std::optional<UserRecord> most_recent_user();

private:
    std::int64_t now() const { return to_unix_ms(clock_()); }
    std::optional<UserRecord> find_user_locked(const std::string &email);

    Database &db_;
    Clock clock_;
};

}  // namespace orvik::backend
