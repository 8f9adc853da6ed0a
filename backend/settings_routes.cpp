// GET and PUT /api/desktop/settings: the user's synced settings.

#include "backend/http_support.h"
#include "backend/routes.h"

namespace orvik::backend {

void add_settings_routes(httplib::Server &server, BackendContext &ctx)
{
    // load returns the defaults for a user with no saved row, so this GET answers 200 even before
    // the first save.
    server.Get("/api/desktop/settings", authenticated(ctx, [&ctx](const auto &, auto &res, const SessionContext &s) {
                   send_json(res, 200, {{"settings", ctx.settings.load(s.user.id).to_json()}});
               }));
    server.Put("/api/desktop/settings",
               authenticated(ctx, [&ctx](const httplib::Request &req, auto &res, const SessionContext &s) {
                   const auto body = json_object_body(req);
                   if (!body)
                       return send_error(res, body.error());
                   // The body is merged over the stored settings, so members it leaves out keep
                   // their saved values; any bad member gives 422 and nothing is saved.
                   const auto merged = merge_settings_update(ctx.settings.load(s.user.id), *body);
                   if (!merged)
                       return send_error(res, 422, merged.error());
                   // The full merged record is written, not just the members that changed.
                   ctx.settings.save(s.user.id, *merged);
                   send_json(res, 200, {{"settings", merged->to_json()}});
               }));
}

}  // namespace orvik::backend
