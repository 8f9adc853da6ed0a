// GET and DELETE /api/desktop/history, DELETE /api/desktop/history/{id}.

#include "backend/http_support.h"
#include "backend/routes.h"
#include "backend/time_format.h"

#include <charconv>

namespace orvik::backend {

namespace {

// Shapes one stored item for the client, turning its millisecond timestamp into UTC text.
nlohmann::json item_json(const HistoryItem &item)
{
    return {{"id", item.id},
            {"job_id", item.job_id},
            {"text", item.text},
            {"mode", item.mode},
            {"source", item.source},
            {"input_language", item.input_language},
            {"created_at", iso8601_utc(item.created_at)}};
}

void list(BackendContext &ctx, const httplib::Request &req, httplib::Response &res, const SessionContext &session)
{
    // Without a limit parameter the store's default page size applies.
    int limit = HistoryStore::default_limit;
    if (req.has_param("limit")) {
        const std::string text = trim_copy(req.get_param_value("limit"));
        long long value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole trimmed value must parse, so "10x" or an empty value is refused; a parsed
        // number is then clamped, so limit=0 gives 1 and a huge one gives max_limit.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size())
            return send_error(res, 422, "limit must be a whole number");
        limit = static_cast<int>(std::clamp<long long>(value, 1, HistoryStore::max_limit));
    }
    std::optional<std::int64_t> before;
    // An empty or absent before starts from the newest item; anything else must be a next_cursor
    // value.
    if (const std::string cursor = trim_copy(req.get_param_value("before")); !cursor.empty()) {
        before = HistoryStore::parse_cursor(cursor);
        if (!before)
            return send_error(res, 422, "before must be a cursor from an earlier page");
    }
    const HistoryPage page = ctx.history.list(session.user.id, limit, before);
    nlohmann::json items = nlohmann::json::array();
    for (const auto &item : page.items)
        items.push_back(item_json(item));
    nlohmann::json reply{{"items", items}};
    // next_cursor is present only when an older page exists.
    if (page.next_cursor)
        reply["next_cursor"] = *page.next_cursor;
    send_json(res, 200, reply);
}

}  // namespace

void add_history_routes(httplib::Server &server, BackendContext &ctx)
{
    server.Get("/api/desktop/history", authenticated(ctx, [&ctx](const httplib::Request &req, httplib::Response &res,
                                                                 const SessionContext &s) { list(ctx, req, res, s); }));
    server.Delete("/api/desktop/history", authenticated(ctx, [&ctx](const auto &, auto &res, const SessionContext &s) {
                      // deleted counts only the items the user could still see.
                      send_json(res, 200, {{"ok", true}, {"deleted", ctx.history.clear(s.user.id)}});
                  }));
    server.Delete(R"(/api/desktop/history/([^/]+))",
                  authenticated(ctx, [&ctx](const httplib::Request &req, auto &res, const SessionContext &s) {
                      // An unknown id, another user's item and an expired one all give 404.
                      if (!ctx.history.remove(s.user.id, req.matches[1]))
                          return send_error(res, 404, "History item not found");
                      send_json(res, 200, {{"ok", true}});
                  }));
}

}  // namespace orvik::backend
