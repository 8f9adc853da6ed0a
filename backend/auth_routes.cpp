// Device registration and confirmation, session checks, devices, usage.

#include "backend/http_support.h"
#include "backend/routes.h"
#include "backend/time_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace orvik::backend {

namespace {

// Addresses longer than 254 characters fail plausible_email.
constexpr std::size_t max_email_length = 254;
constexpr std::size_t max_device_name_length = 100;

// A loose check: the first '@' may be neither the first nor the last character, nothing may be
// whitespace or a control character, and the length is at most 254. "a@b" passes; "@b", "a@" and
// "a b@c" fail.
bool plausible_email(const std::string &email)
{
    const auto at = email.find('@');
    return at != std::string::npos && at != 0 && at + 1 != email.size() && email.size() <= max_email_length &&
           std::ranges::none_of(email, [](unsigned char c) { return std::isspace(c) || std::iscntrl(c); });
}

// Any other platform value, including a missing one, becomes "unknown"; an empty optional compares
// unequal to every name.
std::string known_platform(const std::optional<std::string> &platform)
{
    for (const char *known : {"mac", "windows", "linux"}) {
        if (platform == known)
            return known;
    }
    return "unknown";
}

nlohmann::json user_json(const UserRecord &user)
{
    return {{"id", user.id}, {"email", user.email}};
}

nlohmann::json session_json(const SessionContext &s)
{
    return {{"user", user_json(s.user)},
            {"device", {{"id", s.device.id}, {"name", s.device.name}, {"platform", s.device.platform}}},
            {"session", {{"id", s.session_id}, {"expires_at", iso8601_utc(s.expires_at)}}}};
}

// Checks run in order: the rate limit per peer address, the body, the email, then the device name;
// only then is the device registered.
void register_device(BackendContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    // The limit is applied before the body is parsed, so malformed requests count too; Retry-After
    // asks the client to wait one full window.
    if (!ctx.registrations.allow(req.remote_addr)) {
        res.set_header("Retry-After", std::to_string(ctx.registrations.settings().window_seconds));
        return send_error(res, 429, "Too many sign-in attempts from this address, try again later");
    }
    const auto body = json_object_body(req);
    if (!body)
        return send_error(res, body.error());
    auto email = trimmed_string(*body, "email");
    if (!email || email->empty())
        return send_error(res, 422, "email must be a non-empty string");
    std::ranges::transform(*email, email->begin(), [](unsigned char c) { return std::tolower(c); });
    if (!plausible_email(*email))
        return send_error(res, 422, "email must be valid");
    const auto device_name = trimmed_string(*body, "device_name");
    if (!device_name || device_name->empty())
        return send_error(res, 422, "device_name must be a non-empty string");
    if (device_name->size() > max_device_name_length)
        return send_error(res, 422, "device_name must be at most 100 characters");
    // Invite codes gate hosted betas; a local backend has nobody to keep out,
    // so a code that is sent is accepted and not kept.

    const std::string platform = known_platform(trimmed_string(*body, "platform"));
    const Registration reg = ctx.accounts.register_device(*email, *device_name, platform, ctx.options.confirm_by_email);
    // A confirmation code means the device must wait. The reply carries a session token but no
    // session details, and the link goes to the log.
    if (reg.confirmation_code) {
        // The log stands in for the e-mail: it is the owner's alone, and
        // whoever runs the backend opens the link (or runs
        // `orvik-backend confirm`) to let the device in.
        ctx.log("confirmation link for " + reg.context.user.email + ", device \"" + log_safe(*device_name) + "\" (" +
                platform + "): " + ctx.local_url + "/api/auth/devices/confirm?code=" + *reg.confirmation_code);
        return send_json(res, 200,
                         {{"status", "verification_required"},
                          {"email", reg.context.user.email},
                          {"session_token", reg.session_token}});
    }
    ctx.log("signed in " + *email + " on device \"" + log_safe(*device_name) + "\"");
    auto reply = session_json(reg.context);
    reply["status"] = "signed_in";
    reply["session_token"] = reg.session_token;
    send_json(res, 200, reply);
}

void confirm_device(BackendContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    // Builds a small HTML page from fixed strings in this function, never from request data;
    // no-store keeps the answer to a one-use link out of caches.
    auto page = [&](int status, const char *title, const char *text) {
        res.status = status;
        res.set_header("Cache-Control", "no-store");
        res.set_content(std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title +
                            "</title></head><body style=\"font-family:sans-serif;margin:3em\"><h1>" + title +
                            "</h1><p>" + text + "</p></body></html>",
                        "text/html; charset=utf-8");
    };
    // The code is read from the query string of the logged link.
    const auto email = ctx.accounts.confirm(req.get_param_value("code"));
    if (!email)
        return page(404, "Link not valid",
                    "This confirmation link is unknown, already used or expired. Send a new "
                    "link from Orvik.");
    ctx.log("device confirmed for " + *email);
    page(200, "This PC is confirmed",
         "Dictation turns on in Orvik by itself in a few seconds. You can close this page.");
}

// Lists all the user's devices, revoked ones with revoked_at, and marks the one making the request
// as current.
nlohmann::json device_list(BackendContext &ctx, const SessionContext &session)
{
    nlohmann::json devices = nlohmann::json::array();
    for (const auto &d : ctx.accounts.devices(session.user.id)) {
        nlohmann::json item{{"id", d.id},
                            {"name", d.name},
                            {"platform", d.platform},
                            {"created_at", iso8601_utc(d.created_at)},
                            {"current", d.id == session.device.id}};
        if (d.revoked_at)
            item["revoked_at"] = iso8601_utc(*d.revoked_at);
        devices.push_back(std::move(item));
    }
    return {{"devices", devices}};
}

// Usage is rounded to whole seconds; lround rounds halves away from zero, so 61.5 seconds this
// month is reported as 62.
nlohmann::json usage(BackendContext &ctx, const SessionContext &session)
{
    const UsageFigures figures = ctx.usage.figures(session.user.id);
    return {{"user", user_json(session.user)},
            {"plan", "local"},
            // 0 means no limit.
            {"quota_seconds", 0},
            {"used_seconds_this_month", std::lround(figures.month_seconds)},
            {"used_seconds_today", std::lround(figures.today_seconds)}};
}

}  // namespace

// Registration and the confirmation link are open to anyone; the other routes go through
// authenticated, which passes the caller's SessionContext to the handler.
void add_auth_routes(httplib::Server &server, BackendContext &ctx)
{
    server.Post("/api/auth/devices/register",
                [&ctx](const httplib::Request &req, httplib::Response &res) { register_device(ctx, req, res); });
    server.Get("/api/auth/devices/confirm",
               [&ctx](const httplib::Request &req, httplib::Response &res) { confirm_device(ctx, req, res); });
    server.Get("/api/auth/session", authenticated(ctx, [](const auto &, auto &res, const SessionContext &s) {
                   send_json(res, 200, session_json(s));
               }));
    server.Get("/api/auth/devices", authenticated(ctx, [&ctx](const auto &, auto &res, const SessionContext &s) {
                   send_json(res, 200, device_list(ctx, s));
               }));
    server.Post("/api/auth/session/revoke",
                authenticated(ctx, [&ctx](const auto &, auto &res, const SessionContext &s) {
                    // Revokes only the session that made this request.
                    ctx.accounts.revoke_session(s.session_id);
                    send_json(res, 200, {{"ok", true}});
                }));
    // The device id is the path segment after /devices/; revoke_device also receives the caller's
    // user id, and a false result becomes 404.
    server.Delete(R"(/api/auth/devices/([^/]+))",
                  authenticated(ctx, [&ctx](const httplib::Request &req, auto &res, const SessionContext &s) {
                      if (!ctx.accounts.revoke_device(s.user.id, req.matches[1]))
                          return send_error(res, 404, "Device not found");
                      send_json(res, 200, {{"ok", true}});
                  }));
    server.Get("/api/me", authenticated(ctx, [&ctx](const auto &, auto &res, const SessionContext &s) {
                   send_json(res, 200, usage(ctx, s));
               }));
}

}  // namespace orvik::backend
