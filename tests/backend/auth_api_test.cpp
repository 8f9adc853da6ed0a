// Accounts over loopback: registration in both confirmation styles, a new
// device of an existing account waiting for its owner, session checks,
// devices, revocation, usage, that one user never reaches another's data,
// and the guards against other local users and web pages.

#include "backend_fixture.h"

#include <gtest/gtest.h>

namespace orvik::backend::testing {
namespace {

bool non_empty_string(const nlohmann::json &v)
{
    return v.is_string() && !v.get<std::string>().empty();
}

// Registration trims and lowercases the address and trims the device name. In the default mode it
// signs in at once, and the returned token works for both the session and the usage endpoints.
TEST(AuthApi, RegistrationSignsInAtOnceAndTheSessionVerifies)
{
    LocalBackend backend;
    const Reply reg = backend.post_json(
        "/api/auth/devices/register",
        {{"email", "  Ada@Example.COM "}, {"device_name", " Desk "}, {"platform", "linux"}, {"invite_code", "BETA"}});
    ASSERT_EQ(reg.status, 200) << reg.body;
    EXPECT_EQ(reg.json["status"], "signed_in");
    EXPECT_EQ(reg.json["user"]["email"], "ada@example.com");
    EXPECT_TRUE(non_empty_string(reg.json["user"]["id"]));
    EXPECT_EQ(reg.json["device"]["name"], "Desk");
    EXPECT_EQ(reg.json["device"]["platform"], "linux");
    EXPECT_TRUE(non_empty_string(reg.json["session"]["id"]));
    EXPECT_TRUE(non_empty_string(reg.json["session"]["expires_at"]));
    const std::string token = reg.json["session_token"];
    EXPECT_EQ(token.size(), 64u);  // 256 random bits in hex

    const Reply session = backend.get("/api/auth/session", token);
    ASSERT_EQ(session.status, 200);
    // The session endpoint reports the same user and device objects that registration returned.
    EXPECT_EQ(session.json["user"], reg.json["user"]);
    EXPECT_EQ(session.json["device"], reg.json["device"]);
    EXPECT_EQ(session.json["session"]["id"], reg.json["session"]["id"]);

    const Reply me = backend.get("/api/me", token);
    ASSERT_EQ(me.status, 200);
    EXPECT_TRUE(me.json["quota_seconds"].is_number());
    EXPECT_TRUE(me.json["used_seconds_this_month"].is_number());
    EXPECT_TRUE(me.json["used_seconds_today"].is_number());
    EXPECT_TRUE(me.json["plan"].is_string());

    // Nothing but the hash of the token is stored.
    const auto log = backend.log_lines();
    EXPECT_TRUE(std::ranges::none_of(log, [&](const std::string &l) { return l.find(token) != std::string::npos; }));
}

// Each body must get 422 with a non-empty detail: an address missing its local part, its domain or
// its "@", a name that is blank after trimming, an address that is not a string, and a body that
// is not an object.
TEST(AuthApi, RegistrationRefusesBadInput)
{
    LocalBackend backend;
    const nlohmann::json bodies[] = {
        {{"email", "no-at-sign"}, {"device_name", "PC"}},
        {{"email", "@example.com"}, {"device_name", "PC"}},
        {{"email", "ada@"}, {"device_name", "PC"}},
        {{"email", "ada@example.com"}, {"device_name", "  "}},
        {{"email", 5}, {"device_name", "PC"}},
        nlohmann::json::array(),
    };
    for (const auto &body : bodies) {
        const Reply reply = backend.post_json("/api/auth/devices/register", body);
        EXPECT_EQ(reply.status, 422) << body.dump();
        EXPECT_TRUE(non_empty_string(reply.json["detail"])) << reply.body;
    }
}

// With confirm_by_email, registration leaves a pending session whose token gets 401 everywhere
// until the link written to the backend's log is opened. The link works once; a code never issued
// gets 404.
TEST(AuthApi, ConfirmationLinkFromTheLogActivatesThePendingSession)
{
    LocalBackend backend({.confirm_by_email = true});
    const Reply reg = backend.post_json("/api/auth/devices/register",
                                        {{"email", "bo@example.com"}, {"device_name", "PC"}, {"platform", "linux"}});
    ASSERT_EQ(reg.status, 200);
    EXPECT_EQ(reg.json["status"], "verification_required");
    EXPECT_EQ(reg.json["email"], "bo@example.com");
    const std::string token = reg.json["session_token"];
    EXPECT_EQ(backend.get("/api/me", token).status, 401);
    EXPECT_EQ(backend.get("/api/auth/session", token).status, 401);

    std::string link;
    for (const auto &line : backend.log_lines()) {
        // The full confirmation URL is found in a log line, then the base URL is cut off, leaving
        // the path and query that backend.get expects. If several lines match, the last one wins.
        if (const auto at = line.find(backend.url() + "/api/auth/devices/confirm?code="); at != std::string::npos)
            link = line.substr(at + backend.url().size());
    }
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(backend.get(link).status, 200);
    EXPECT_EQ(backend.get("/api/me", token).status, 200);
    EXPECT_EQ(backend.get(link).status, 404);  // single use
    EXPECT_EQ(backend.get("/api/auth/devices/confirm?code=made-up").status, 404);
}

TEST(AuthApi, PendingConfirmationExpires)
{
    LocalBackend backend({.confirm_by_email = true});
    const Reply reg =
        backend.post_json("/api/auth/devices/register", {{"email", "c@example.com"}, {"device_name", "PC"}});
    std::string link;
    for (const auto &line : backend.log_lines()) {
        if (const auto at = line.find("/api/auth/devices/confirm?code="); at != std::string::npos)
            link = line.substr(at);
    }
    // advance_clock moves the backend's own clock, so 25 hours pass instantly. The link is then
    // refused and the token stays unconfirmed.
    backend.advance_clock(std::chrono::hours(25));
    EXPECT_EQ(backend.get(link).status, 404);
    EXPECT_EQ(backend.get("/api/me", reg.json["session_token"]).status, 401);
}

// Registering an address that already has an account never signs in, whatever the case or
// surrounding spaces. The waiting token gets 401 for history, for the device list and for deleting
// the owner's device, and the owner's own session is unaffected.
TEST(AuthApi, AnExistingAccountsNewDeviceWaitsForItsOwner)
{
    LocalBackend backend;
    const std::string alice = backend.sign_in("alice@example.com", "Alice's PC");
    const std::string user_id = backend.get("/api/auth/session", alice).json["user"]["id"];
    backend.context().history.add(user_id, "job", "private words", "clean", "desktop", "en");

    // The same address in any case is the same account, and typing it does
    // not sign anyone into it.
    for (const char *address : {"alice@example.com", "ALICE@example.com", " Alice@Example.COM "}) {
        const Reply reg = backend.post_json("/api/auth/devices/register",
                                            {{"email", address}, {"device_name", "Other PC"}, {"platform", "linux"}});
        ASSERT_EQ(reg.status, 200) << reg.body;
        EXPECT_EQ(reg.json["status"], "verification_required") << address;
        EXPECT_EQ(reg.json["email"], "alice@example.com");
        // value() with an empty default means a reply without a token still gets tested, as an
        // empty token that must be refused.
        const std::string waiting = reg.json.value("session_token", "");
        EXPECT_EQ(backend.get("/api/desktop/history", waiting).status, 401) << address;
        EXPECT_EQ(backend.get("/api/auth/devices", waiting).status, 401) << address;
        const std::string alice_device = backend.get("/api/auth/session", alice).json["device"]["id"];
        EXPECT_EQ(backend.del("/api/auth/devices/" + alice_device, waiting).status, 401) << address;
    }
    // A device waiting for confirmation is not listed as the owner's.
    EXPECT_EQ(backend.get("/api/auth/devices", alice).json["devices"].size(), 1u);
    EXPECT_EQ(backend.get("/api/auth/session", alice).status, 200);

    // Once the owner confirms, the new device is in the same account.
    const std::string second = backend.sign_in("ALICE@example.com", "Second PC");
    const Reply session = backend.get("/api/auth/session", second);
    ASSERT_EQ(session.status, 200);
    EXPECT_EQ(session.json["user"]["id"], user_id);
    EXPECT_EQ(backend.get("/api/desktop/history", second).json["items"].size(), 1u);
}

// After a sign-out, each new registration of the address waits. With two waiting, a confirmation
// that names no device gets 409 and a detail listing both device ids. The test takes pending[0] to
// be the Laptop, so pending_sign_ins lists in registration order.
TEST(AuthApi, OwnerConfirmsWithTheAdminRequestOrTheLinkFromTheLog)
{
    LocalBackend backend;
    const std::string first = backend.sign_in("bo@example.com", "Laptop");
    // Signed out; signing in again waits for the owner.
    ASSERT_EQ(backend.post_json("/api/auth/session/revoke", nlohmann::json::object(), first).status, 200);
    const auto register_again = [&](const char *device) {
        const Reply reg =
            backend.post_json("/api/auth/devices/register",
                              {{"email", "bo@example.com"}, {"device_name", device}, {"platform", "linux"}});
        EXPECT_EQ(reg.json["status"], "verification_required") << reg.body;
        return reg.json.value("session_token", "");
    };
    const std::string laptop = register_again("Laptop");
    const std::string desk = register_again("Desk");

    // Two are waiting: the owner has to say which.
    const Reply ambiguous = backend.confirm_sign_in("bo@example.com");
    EXPECT_EQ(ambiguous.status, 409);
    const auto pending = backend.context().accounts.pending_sign_ins("bo@example.com");
    ASSERT_EQ(pending.size(), 2u);
    for (const auto &p : pending)
        EXPECT_NE(ambiguous.json.value("detail", "").find(p.device_id), std::string::npos) << ambiguous.body;
    EXPECT_EQ(backend.confirm_sign_in("bo@example.com", pending[0].device_id).status, 200);
    EXPECT_EQ(backend.get("/api/me", laptop).status, 200);
    EXPECT_EQ(backend.get("/api/me", desk).status, 401);

    // The other one through the link written to the log.
    std::string link;
    for (const auto &line : backend.log_lines()) {
        // Only the log line that quotes "Desk" carries Desk's link, so the link picked cannot be
        // the Laptop's.
        if (line.find("\"Desk\"") != std::string::npos) {
            if (const auto at = line.find("/api/auth/devices/confirm?code="); at != std::string::npos)
                link = line.substr(at);
        }
    }
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(backend.get(link).status, 200);
    EXPECT_EQ(backend.get("/api/me", desk).status, 200);

    // With both confirmed nothing is left, so 404; the admin request with a wrong admin token gets
    // 401.
    EXPECT_EQ(backend.confirm_sign_in("bo@example.com").status, 404);  // nothing left to confirm
    EXPECT_EQ(backend.post_json("/admin/confirm", {{"email", "bo@example.com"}}, "not-the-admin-token").status, 401);
}

// The quota allows 3 registrations per 60 seconds. Every request names a different address, yet
// the fourth is refused with 429, so the count spans these requests together. Once 61 seconds pass
// the window has moved and registration works again.
TEST(AuthApi, RegistrationIsLimitedPerAddress)
{
    LocalBackend backend(
        {.registration_quota = {.enabled = true, .max_requests = 3, .window_seconds = 60, .max_tracked_owners = 10}});
    const auto registration = [&](int n) {
        return backend.post_json("/api/auth/devices/register",
                                 {{"email", "user" + std::to_string(n) + "@example.com"}, {"device_name", "PC"}});
    };
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(registration(n).status, 200);
    const Reply refused = registration(3);
    EXPECT_EQ(refused.status, 429);
    EXPECT_TRUE(non_empty_string(refused.json["detail"])) << refused.body;
    backend.advance_clock(std::chrono::seconds(61));
    EXPECT_EQ(registration(4).status, 200);
}

TEST(RequestGuards, OnlyRequestsNamingThisComputerAreServed)
{
    LocalBackend backend;
    // The port is whatever follows the last colon of the backend URL.
    const std::string port = backend.url().substr(backend.url().rfind(':') + 1);
    const struct {
        std::string host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost", 200},
        {"LocalHost:" + port, 200},
        {"[::1]:" + port, 200},
        {"127.0.0.1", 200},
        {"attacker.example:" + port, 403},
        {"attacker.example", 403},
        {"127.0.0.1.attacker.example", 403},
        {"localhost:port", 403},
        {"::1", 403},
        {"", 403},
    };
    httplib::Client client(backend.url());
    for (const auto &c : cases) {
        const auto ready = client.Get("/ready", {{"Host", c.host}});
        ASSERT_TRUE(ready) << c.host;
        EXPECT_EQ(ready->status, c.status) << c.host;
        const auto reg = client.Post("/api/auth/devices/register", {{"Host", c.host}},
                                     R"({"email":"eve@example.com","device_name":"PC"})", "application/json");
        ASSERT_TRUE(reg) << c.host;
        EXPECT_EQ(reg->status, c.status) << c.host;
    }
}

TEST(RequestGuards, JsonBodiesMustBeSentAsJson)
{
    LocalBackend backend;
    const std::string token = backend.sign_in("ada@example.com");
    const std::string registration = R"({"email":"bo@example.com","device_name":"PC"})";
    httplib::Client client(backend.url());
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    // Anything but JSON gets 415, including a type that merely starts with "application/json" and
    // an empty type. The same check applies to POST and PUT, with or without a token.
    for (const char *type : {"text/plain", "application/x-www-form-urlencoded", "application/jsonx", ""}) {
        EXPECT_EQ(client.Post("/api/auth/devices/register", registration, type)->status, 415) << type;
        EXPECT_EQ(client.Put("/api/desktop/settings", auth, R"({"hotkey":"Ctrl+D"})", type)->status, 415) << type;
        EXPECT_EQ(client.Post("/api/desktop/transform", auth, R"({"preset_id":"clean","text":"hi"})", type)->status,
                  415)
            << type;
    }
    // The media type is matched regardless of case, and parameters such as charset are allowed.
    EXPECT_EQ(client.Post("/api/auth/devices/register", registration, "Application/JSON; charset=utf-8")->status, 200);
}

// In the list, current is true only for the device making the request. Deleting another device
// ends that device's session and adds revoked_at to it alone; revoking one's own session ends it
// too.
TEST(AuthApi, DevicesListMarksTheCurrentOneAndRevocationEndsSessions)
{
    LocalBackend backend;
    const std::string laptop = backend.sign_in("ada@example.com", "Laptop");
    const std::string desk = backend.sign_in("ada@example.com", "Desk");

    Reply list = backend.get("/api/auth/devices", desk);
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.json["devices"].size(), 2u);
    std::string laptop_id;
    for (const auto &d : list.json["devices"]) {
        EXPECT_TRUE(non_empty_string(d["created_at"]));
        EXPECT_FALSE(d.contains("revoked_at"));
        EXPECT_EQ(d["current"], d["name"] == "Desk");
        if (d["name"] == "Laptop")
            laptop_id = d["id"];
    }

    EXPECT_EQ(backend.del("/api/auth/devices/" + laptop_id, desk).status, 200);
    EXPECT_EQ(backend.get("/api/auth/session", laptop).status, 401);
    list = backend.get("/api/auth/devices", desk);
    for (const auto &d : list.json["devices"])
        EXPECT_EQ(d.contains("revoked_at"), d["name"] == "Laptop");

    EXPECT_EQ(backend.post_json("/api/auth/session/revoke", nlohmann::json::object(), desk).status, 200);
    EXPECT_EQ(backend.get("/api/auth/session", desk).status, 401);
}

TEST(AuthApi, SessionsExpire)
{
    LocalBackend backend;
    const std::string token = backend.sign_in("ada@example.com");
    // 91 days after sign-in the token is refused, so a session lasts less than that.
    backend.advance_clock(std::chrono::days(91));
    EXPECT_EQ(backend.get("/api/auth/session", token).status, 401);
}

// Both an empty and a malformed token get 401 with a detail on every path listed. The same holds
// for the transform POST and for revoke without a token, and for the inbox stream, whose token
// comes in the query string.
TEST(AuthApi, EveryAccountEndpointNeedsAValidToken)
{
    LocalBackend backend;
    const char *paths[] = {"/api/auth/session",     "/api/auth/devices",    "/api/me",
                           "/api/desktop/settings", "/api/desktop/history", "/api/telegram/link/status"};
    for (const char *path : paths) {
        for (const std::string token : {"", "not-a-token"}) {
            const Reply reply = backend.get(path, token);
            EXPECT_EQ(reply.status, 401) << path;
            EXPECT_TRUE(non_empty_string(reply.json["detail"])) << path;
        }
    }
    EXPECT_EQ(backend.post_json("/api/desktop/transform", {{"preset_id", "clean"}, {"text", "x"}}).status, 401);
    EXPECT_EQ(backend.post_json("/api/auth/session/revoke", nlohmann::json::object()).status, 401);
    EXPECT_EQ(backend.get("/api/desktop/inbox/stream?token=nope").status, 401);
}

// The item is added straight to the store for Ada. Bob sees none of Ada's history, cannot delete
// her item or her device (404), still has the default hotkey rather than hers, and lists only his
// own device. Ada's item and session are still there afterwards.
TEST(AuthApi, UsersReachOnlyTheirOwnData)
{
    LocalBackend backend;
    const std::string ada = backend.sign_in("ada@example.com");
    const std::string bob = backend.sign_in("bob@example.com");
    const HistoryItem kept = backend.context().history.add(backend.context().accounts.find_user("ada@example.com")->id,
                                                           "job", "private words", "clean", "desktop", "en");
    ASSERT_EQ(backend.put_json("/api/desktop/settings", {{"hotkey", "Ctrl+Alt+A"}}, ada).status, 200);

    EXPECT_TRUE(backend.get("/api/desktop/history", bob).json["items"].empty());
    EXPECT_EQ(backend.del("/api/desktop/history/" + kept.id, bob).status, 404);
    EXPECT_EQ(backend.del("/api/desktop/history", bob).json["deleted"], 0);
    EXPECT_EQ(backend.get("/api/desktop/settings", bob).json["settings"]["hotkey"], "Ctrl+Alt+Space");
    const std::string ada_device = backend.get("/api/auth/session", ada).json["device"]["id"];
    EXPECT_EQ(backend.del("/api/auth/devices/" + ada_device, bob).status, 404);
    EXPECT_EQ(backend.get("/api/auth/devices", bob).json["devices"].size(), 1u);

    EXPECT_EQ(backend.get("/api/desktop/history", ada).json["items"].size(), 1u);
    EXPECT_EQ(backend.get("/api/auth/session", ada).status, 200);
}

}  // namespace
}  // namespace orvik::backend::testing
