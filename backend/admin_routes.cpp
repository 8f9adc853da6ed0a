// Endpoints for the command-line tools (`push`, `telegram-link`), which stand
// in for the phone and the Telegram bot. Only callers on this computer that
// can read the data directory's admin token get in.

#include "backend/http_support.h"
#include "backend/inbox_delivery.h"
#include "backend/routes.h"
#include "backend/secure_token.h"

namespace orvik::backend {

namespace {

bool from_loopback(const httplib::Request &req)
{
    return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" || req.remote_addr == "::ffff:127.0.0.1";
}

httplib::Server::Handler admin_only(BackendContext &ctx,
                                    std::function<void(const nlohmann::json &, httplib::Response &)> handler)
{
    return [&ctx, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        if (!from_loopback(req))
            return send_error(res, 403, "Admin requests are accepted from this computer only");
        const auto token = bearer_token(req);
        if (!token || ctx.admin_token.empty() || !constant_time_equal(*token, ctx.admin_token))
            return send_error(res, 401, "Admin token missing or wrong");
        const auto body = json_object_body(req);
        if (!body)
            return send_error(res, 422, body.error());
        handler(*body, res);
    };
}

void push(BackendContext &ctx, const nlohmann::json &body, httplib::Response &res)
{
    const auto text = trimmed_string(body, "text");
    if (!text || text->empty())
        return send_error(res, 422, "text must be a non-empty string");
    const auto email = trimmed_string(body, "email");
    const auto user = email && !email->empty() ? ctx.accounts.find_user(*email) : ctx.accounts.most_recent_user();
    if (!user)
        return send_error(res, 404, email ? "No user with that e-mail" : "No signed-in user to deliver to");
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
    if (username && username->starts_with('@'))
        username->erase(0, 1);
    if (username && username->empty())
        username.reset();
    if (!ctx.telegram.confirm_code(*code, username))
        return send_error(res, 404, "Unknown or expired link code");
    ctx.log("Telegram link confirmed");
    send_json(res, 200, {{"linked", true}});
}

}  // namespace

void add_admin_routes(httplib::Server &server, BackendContext &ctx)
{
    server.Post("/admin/push",
                admin_only(ctx, [&ctx](const nlohmann::json &b, httplib::Response &r) { push(ctx, b, r); }));
    server.Post("/admin/telegram-link",
                admin_only(ctx, [&ctx](const nlohmann::json &b, httplib::Response &r) { telegram_link(ctx, b, r); }));
}

}  // namespace orvik::backend
