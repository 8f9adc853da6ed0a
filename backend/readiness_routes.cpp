// GET /ready: what this instance offers, in the shape clients evaluate before
// they let a user dictate.

#include "backend/history_store.h"
#include "backend/http_support.h"
#include "backend/routes.h"

namespace orvik::backend {

namespace {

nlohmann::json readiness_report(const BackendContext &ctx)
{
    const auto &quota = ctx.quota.settings();
    const bool recogniser = ctx.recognizer != nullptr;
    return {
        {"ok", recogniser},
        {"service", "orvik-backend"},
        {"environment", ctx.options.environment},
        {"auth",
         {{"device_sessions_required_for_transcribe", true},
          {"legacy_desktop_token_enabled", false},
          {"beta_invite_required", false}}},
        {"providers", {{"transcription_configured", recogniser}, {"transform_configured", true}}},
        {"persistence", {{"auth", "sqlite"}, {"history", "sqlite"}, {"settings", "sqlite"}, {"audio_storage", "none"}}},
        {"privacy",
         {{"history_retention_days", HistoryStore::retention.count()}, {"raw_audio_storage_enabled", false}}},
        {"quota",
         {{"enabled", quota.enabled},
          {"max_requests", quota.max_requests},
          {"window_seconds", quota.window_seconds},
          {"max_tracked_owners", quota.max_tracked_owners}}},
        // No cross-origin headers are ever sent, so browsers keep other
        // sites' pages away from the API.
        {"cors", {{"restricted_origins", true}}},
    };
}

}  // namespace

void add_readiness_routes(httplib::Server &server, BackendContext &ctx)
{
    server.Get("/ready", [&ctx](const httplib::Request &, httplib::Response &res) {
        send_json(res, 200, readiness_report(ctx));
    });
}

}  // namespace orvik::backend
