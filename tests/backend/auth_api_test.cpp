// Accounts over loopback: registration in both confirmation styles, session
// checks, devices, revocation, usage, and that one user never reaches
// another's data.

#include "backend_fixture.h"

#include <gtest/gtest.h>

namespace orvik::backend::testing {
namespace {

bool non_empty_string(const nlohmann::json &v)
{
    return v.is_string() && !v.get<std::string>().empty();
}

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
    backend.advance_clock(std::chrono::hours(25));
    EXPECT_EQ(backend.get(link).status, 404);
    EXPECT_EQ(backend.get("/api/me", reg.json["session_token"]).status, 401);
}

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
    backend.advance_clock(std::chrono::days(91));
    EXPECT_EQ(backend.get("/api/auth/session", token).status, 401);
}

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
    EXPECT_EQ(backend.get("/api/desktop/settings", bob).json["settings"]["hotkey"], "Alt+Space");
    const std::string ada_device = backend.get("/api/auth/session", ada).json["device"]["id"];
    EXPECT_EQ(backend.del("/api/auth/devices/" + ada_device, bob).status, 404);
    EXPECT_EQ(backend.get("/api/auth/devices", bob).json["devices"].size(), 1u);

    EXPECT_EQ(backend.get("/api/desktop/history", ada).json["items"].size(), 1u);
    EXPECT_EQ(backend.get("/api/auth/session", ada).status, 200);
}

}  // namespace
}  // namespace orvik::backend::testing
