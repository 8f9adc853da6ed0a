// GET /api/desktop/inbox/stream: server-sent events carrying dictations
// pushed from elsewhere. The token comes in the query because an event
// stream cannot carry an Authorization header.

#include "backend/http_support.h"
#include "backend/routes.h"

namespace orvik::backend {

namespace {

void open_stream(BackendContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    const std::string token = trim_copy(req.get_param_value("token"));
    const auto session = ctx.accounts.authenticate(token);
    if (!session)
        return send_error(res, 401, token.empty() ? "Not authenticated" : "Session is not valid");
    auto subscription = ctx.inbox.subscribe(session->user.id);
    if (!subscription)
        return send_error(res, 503, "Too many open inbox streams");

    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Accel-Buffering", "no");
    const auto heartbeat = ctx.options.heartbeat_interval;
    auto greeted = std::make_shared<bool>(false);
    res.set_chunked_content_provider(
        "text/event-stream",
        [&ctx, token, subscription, heartbeat, greeted](std::size_t, httplib::DataSink &sink) {
            if (!*greeted) {
                *greeted = true;
                // Tells the client how soon to come back, and gets the
                // response under way at once.
                const std::string hello = "retry: 1500\n: connected\n\n";
                return sink.write(hello.data(), hello.size());
            }
            std::string message;
            switch (subscription->next(heartbeat, message)) {
            case InboxSubscription::Wait::message: {
                const std::string event = "event: inbox\ndata: " + message + "\n\n";
                return sink.write(event.data(), event.size());
            }
            case InboxSubscription::Wait::idle: {
                // A revoked or expired session ends its stream; the heartbeat
                // also reveals a client that went away without closing.
                if (!ctx.accounts.authenticate(token)) {
                    sink.done();
                    return true;
                }
                static constexpr std::string_view ping = ": heartbeat\n\n";
                return sink.write(ping.data(), ping.size());
            }
            case InboxSubscription::Wait::closed: sink.done(); return true;
            }
            return false;
        },
        [&ctx, subscription](bool) { ctx.inbox.unsubscribe(subscription); });
}

}  // namespace

void add_inbox_routes(httplib::Server &server, BackendContext &ctx)
{
    server.Get("/api/desktop/inbox/stream",
               [&ctx](const httplib::Request &req, httplib::Response &res) { open_stream(ctx, req, res); });
}

}  // namespace orvik::backend
