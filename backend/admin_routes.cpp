// Endpoints for the command-line tools: `push` and `telegram-link`, which
// stand in for the phone and the Telegram bot, and `confirm`, the owner's
// way to let a new device into an existing account. Only callers on this
// computer that can read the data directory's admin token get in.

#include "backend/http_support.h"
#include "backend/inbox_delivery.h"
#include "backend/routes.h"
#include "backend/secure_token.h"
#include "backend/time_format.h"

#include <algorithm>
#include <cctype>

namespace orvik::backend {

namespace {

// Compares the peer address as text against the IPv4 and IPv6 loopback forms, including the
// IPv4-mapped one; every other address is refused.
bool from_loopback(const httplib::Request &req)
{
    return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" || req.remote_addr == "::ffff:127.0.0.1";
}

// Each admin request passes three checks in order before the handler runs. First the peer must be
// loopback (403). Then the bearer token must match ctx.admin_token in constant time (401). Last
// the body must be a JSON object. An empty admin_token rejects every request, so the endpoints
// stay shut until a token is set.
httplib::Server::Handler admin_only(BackendContext &ctx,
                                    std::function<void(const nlohmann::json &, httplib::Response &)> handler)
{
    // ctx is captured by reference, so the BackendContext must outlive the server that holds these
    // routes.
    return [&ctx, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        if (!from_loopback(req))
            return send_error(res, 403, "Admin requests are accepted from this computer only");
        const auto token = bearer_token(req);
        if (!token || ctx.admin_token.empty() || !constant_time_equal(*token, ctx.admin_token))
            return send_error(res, 401, "Admin token missing or wrong");
        const auto body = json_object_body(req);
        if (!body)
            return send_error(res, body.error());
        handler(*body, res);
    };
}

void push(BackendContext &ctx, const nlohmann::json &body, httplib::Response &res)
{
    // text is trimmed first, so a whitespace-only text is empty and gets 422.
    const auto text = trimmed_string(body, "text");
    if (!text || text->empty())
        return send_error(res, 422, "text must be a non-empty string");
    const auto email = trimmed_string(body, "email");
    // A missing or blank email falls back to ctx.accounts.most_recent_user(), so a push can be
    // sent without naming anyone.
    const auto user = email && !email->empty() ? ctx.accounts.find_user(*email) : ctx.accounts.most_recent_user();
    if (!user)
        return send_error(res, 404, email ? "No user with that e-mail" : "No signed-in user to deliver to");
    // device and lang are optional and default to "" and "en".
    const InboxDelivery delivery = deliver_inbox_push(ctx, *user, *text, trimmed_string(body, "device").value_or(""),
                                                      trimmed_string(body, "lang").value_or("en"));
    ctx.log("inbox push for " + user->email + " reached " + std::to_string(delivery.streams) + " open stream(s)");
    send_json(res, 200, {{"user", user->email}, {"streams", delivery.streams}, {"history_id", delivery.history_id}});
}

void telegram_link(BackendContext &ctx, const nlohmann::json &body, httplib::Response &res)
{
    const auto code = trimmed_string(body, "code");
    if (!code || code->empty())
        return send_error(res, 422, "code must be a non-empty string");
    auto username = trimmed_string(body, "username");
    // A leading "@" is dropped, so "@name" and "name" confirm alike; a username that is only "@"
    // or blank is passed on as absent.
    if (username && username->starts_with('@'))
        username->erase(0, 1);
    if (username && username->empty())
        username.reset();
    if (!ctx.telegram.confirm_code(*code, username))
        return send_error(res, 404, "Unknown or expired link code");
    ctx.log("Telegram link confirmed");
    send_json(res, 200, {{"linked", true}});
}

// One line per waiting sign-in for the 409 message; only the device name goes through log_safe.
std::string describe(const PendingSignIn &p)
{
    return p.device_id + "  \"" + log_safe(p.device_name) + "\" (" + p.platform + ") for " + p.email + ", asked at " +
           iso8601_utc(p.requested_at);
}

// Confirms the one waiting sign-in that matches the e-mail and device given
// (either may be left out); when several match, names them instead.
void confirm(BackendContext &ctx, const nlohmann::json &body, httplib::Response &res)
{
    auto email = trimmed_string(body, "email");
    if (email && email->empty())
        email.reset();
    if (email)
        std::ranges::transform(*email, email->begin(), [](unsigned char c) { return std::tolower(c); });
    const auto device_id = trimmed_string(body, "device_id");
    std::vector<PendingSignIn> pending = ctx.accounts.pending_sign_ins(email);
    // With a device id, only that device's sign-ins survive; a blank id filters nothing.
    if (device_id && !device_id->empty())
        std::erase_if(pending, [&](const PendingSignIn &p) { return p.device_id != *device_id; });
    if (pending.empty())
        return send_error(res, 404, "No sign-in is waiting for confirmation" + (email ? " for " + *email : ""));
    // Several matches are never guessed between. The 409 lists each one, e.g. "2 sign-ins are
    // waiting for confirmation; confirm one by its device id:" followed by one describe() line per
    // sign-in.
    if (pending.size() > 1) {
        std::string detail =
            std::to_string(pending.size()) + " sign-ins are waiting for confirmation; confirm one by its device id:";
        for (const auto &p : pending)
            detail += "\n  " + describe(p);
        return send_error(res, 409, detail);
    }
    const PendingSignIn &p = pending.front();
    // The sign-in can disappear between listing and confirming, so a failed confirm_device is also
    // a 404.
    if (!ctx.accounts.confirm_device(p.device_id))
        return send_error(res, 404, "No sign-in is waiting for confirmation");
    ctx.log("device \"" + log_safe(p.device_name) + "\" confirmed for " + p.email + " by the owner");
    send_json(res, 200,
              {{"confirmed",
                {{"email", p.email},
                 {"device_id", p.device_id},
                 {"device_name", p.device_name},
                 {"platform", p.platform},
                 {"requested_at", iso8601_utc(p.requested_at)}}}});
}

}  // namespace

// All three routes go through admin_only, so they share the loopback, token and JSON-body checks.
void add_admin_routes(httplib::Server &server, BackendContext &ctx)
{
    server.Post("/admin/push",
                admin_only(ctx, [&ctx](const nlohmann::json &b, httplib::Response &r) { push(ctx, b, r); }));
    server.Post("/admin/telegram-link",
                admin_only(ctx, [&ctx](const nlohmann::json &b, httplib::Response &r) { telegram_link(ctx, b, r); }));
    server.Post("/admin/confirm",
                admin_only(ctx, [&ctx](const nlohmann::json &b, httplib::Response &r) { confirm(ctx, b, r); }));
}

}  // namespace orvik::backend
