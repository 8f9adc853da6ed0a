// The Telegram link endpoints: a one-time code, the link's status, unlink.

#include "backend/http_support.h"
#include "backend/routes.h"
#include "backend/time_format.h"

namespace orvik::backend {

namespace {

// An unlinked account is answered with only {"linked": false}; for a linked one each timestamp
// goes out as ISO 8601 UTC, and any field the row lacks is left out rather than sent as null.
nlohmann::json status_json(const TelegramLinkStatus &status)
{
    nlohmann::json reply{{"linked", status.linked}};
    if (!status.linked)
        return reply;
    if (status.tg_username)
        reply["tg_username"] = *status.tg_username;
    if (status.linked_at)
        reply["linked_at"] = iso8601_utc(*status.linked_at);
    if (status.last_used_at)
        reply["last_used_at"] = iso8601_utc(*status.last_used_at);
    if (status.privacy_accepted_at)
        reply["privacy_accepted_at"] = iso8601_utc(*status.privacy_accepted_at);
    return reply;
}

}  // namespace

void add_telegram_routes(httplib::Server &server, BackendContext &ctx)
{
    // Each call issues a new code and so invalidates this user's previous one; the expiry is sent
    // both as an absolute time and as minutes.
    server.Post("/api/telegram/link/code", authenticated(ctx, [&ctx](const auto &, auto &res, const SessionContext &s) {
                    const TelegramLinkCode code = ctx.telegram.issue_code(s.user.id);
                    send_json(res, 200,
                              {{"code", code.code},
                               {"expires_at", iso8601_utc(code.expires_at)},
                               {"ttl_minutes", code.ttl_minutes}});
                }));
    server.Get("/api/telegram/link/status",
               authenticated(ctx, [&ctx](const auto &, auto &res, const SessionContext &s) {
                   send_json(res, 200, status_json(ctx.telegram.status(s.user.id)));
               }));
    server.Delete("/api/telegram/link", authenticated(ctx, [&ctx](const auto &, auto &res, const SessionContext &s) {
                      // was_linked is false both when only a pending code was removed and when
                      // there was nothing to remove, and a repeated call still answers 200.
                      send_json(res, 200, {{"was_linked", ctx.telegram.unlink(s.user.id)}});
                  }));
}

}  // namespace orvik::backend
