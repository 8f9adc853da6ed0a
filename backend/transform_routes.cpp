// POST /api/desktop/transform: rewrites of selected text.

#include "backend/http_support.h"
#include "backend/rewrite_presets.h"
#include "backend/routes.h"

namespace orvik::backend {

namespace {

// Validation runs in this order: body, preset_id, known preset, text, quota. Body errors go out as
// json_object_body reports them; the others answer 422.
void transform(BackendContext &ctx, const httplib::Request &req, httplib::Response &res, const SessionContext &session)
{
    const auto body = json_object_body(req);
    if (!body)
        return send_error(res, body.error());
    const auto preset_id = trimmed_string(*body, "preset_id");
    if (!preset_id || preset_id->empty())
        return send_error(res, 422, "preset_id must be a non-empty string");
    if (!is_known_preset(*preset_id))
        return send_error(res, 422, "Invalid transform preset");
    const auto text_it = body->find("text");
    // The text must be non-empty after trimming, but the rewrite receives it untrimmed.
    if (text_it == body->end() || !text_it->is_string() || trim_copy(text_it->get<std::string>()).empty())
        return send_error(res, 422, "text must be a non-empty string");
    if (!within_quota(ctx, session, res))
        return;

    const std::string target_language = trimmed_string(*body, "target_language").value_or("");
    // Only whether a system prompt or style profile was sent reaches the rewrite, not their
    // content.
    const bool has_instructions = !trimmed_string(*body, "system_prompt").value_or("").empty() ||
                                  !trimmed_string(*body, "style_profile").value_or("").empty();
    const RewriteOutcome outcome = rewrite_text({.preset_id = *preset_id,
                                                 .text = text_it->get<std::string>(),
                                                 .target_language = target_language,
                                                 .has_instructions = has_instructions});
    // A rewrite that ran but left nothing is a 422. One that did not run still answers 200 with
    // status "not_implemented" and no transformed_text.
    if (outcome.done && outcome.transformed_text.empty())
        return send_error(res, 422, "Nothing is left of the text after this rewrite");

    nlohmann::json reply{{"status", outcome.done ? "success" : "not_implemented"},
                         {"preset_id", *preset_id},
                         {"message", outcome.message}};
    // The target language is echoed back only when the client gave one.
    if (!target_language.empty())
        reply["target_language"] = target_language;
    if (outcome.done)
        reply["transformed_text"] = outcome.transformed_text;
    send_json(res, 200, reply);
}

}  // namespace

void add_transform_routes(httplib::Server &server, BackendContext &ctx)
{
    server.Post("/api/desktop/transform",
                authenticated(ctx, [&ctx](const httplib::Request &req, httplib::Response &res,
                                          const SessionContext &s) { transform(ctx, req, res, s); }));
}

}  // namespace orvik::backend
