/*
 * Helpers the HTTP handlers share: JSON replies with caching off, errors as one `detail` member,
 * and checks for a bearer token, a JSON object body and the quota. `authenticated` runs
 * `require_session` first, which writes the 401 itself, so the wrapped handler is only reached
 * with a valid session.
 */
#include "backend/http_support.h"

#include <algorithm>
#include <cctype>

namespace orvik::backend {

void send_json(httplib::Response &res, int status, const nlohmann::json &body)
{
    // Error replies get no-store too, since send_error comes through here.
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump(), "application/json");
}

void send_error(httplib::Response &res, int status, const std::string &detail)
{
    send_json(res, status, {{"detail", detail}});
}

std::string trim_copy(const std::string &text)
{
    // Empty or all-blank text finds no first character and yields empty. Example: "  ab " gives
    // first 2 and last 3, so substr(2, 2) is "ab".
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

std::string log_safe(std::string_view text)
{
    std::string out(text);
    // Swapping byte for byte keeps the length, and client text cannot split a log entry across
    // lines.
    std::ranges::replace_if(
        out, [](unsigned char c) { return c < 0x20 || c == 0x7f; }, '?');
    return out;
}

std::optional<std::string> bearer_token(const httplib::Request &req)
{
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    // A header no longer than "Bearer " holds no token, and this check also keeps the loop below
    // inside the header.
    if (header.size() <= scheme.size())
        return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) != std::tolower(static_cast<unsigned char>(scheme[i])))
            return std::nullopt;
    }
    // The scheme matched case-insensitively; spaces after it are trimmed, so a header of only
    // "Bearer    " is refused.
    std::string token = trim_copy(header.substr(scheme.size()));
    if (token.empty())
        return std::nullopt;
    return token;
}

void send_error(httplib::Response &res, const RequestError &error)
{
    send_error(res, error.status, error.detail);
}

std::expected<nlohmann::json, RequestError> json_object_body(const httplib::Request &req)
{
    const std::string content_type = req.get_header_value("Content-Type");
    // "Application/JSON; charset=utf-8" becomes "application/json"; a missing header gives an
    // empty string and a 415.
    std::string media_type = trim_copy(content_type.substr(0, content_type.find(';')));
    std::ranges::transform(media_type, media_type.begin(), [](unsigned char c) { return std::tolower(c); });
    if (media_type != "application/json")
        return std::unexpected(RequestError{415, "Content-Type must be application/json"});
    // With exceptions off, bad JSON gives a discarded value instead of throwing.
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::unexpected(RequestError{422, "Request body must be a JSON object"});
    return body;
}

std::optional<std::string> trimmed_string(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return trim_copy(it->get<std::string>());
}

std::optional<SessionContext> require_session(BackendContext &ctx, const httplib::Request &req, httplib::Response &res)
{
    const auto token = bearer_token(req);
    // The accounts store is only asked when a token is present.
    auto session = token ? ctx.accounts.authenticate(*token) : std::nullopt;
    if (!session) {
        res.set_header("WWW-Authenticate", "Bearer");
        send_error(res, 401, token ? "Session is not valid" : "Not authenticated");
    }
    return session;
}

httplib::Server::Handler authenticated(BackendContext &ctx, AuthedHandler handler)
{
    return [&ctx, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        if (const auto session = require_session(ctx, req, res))
            handler(req, res, *session);
    };
}

bool within_quota(BackendContext &ctx, const SessionContext &session, httplib::Response &res)
{
    if (ctx.quota.allow(session.user.id))
        return true;
    // The whole window length is an upper bound on the wait, since the oldest counted request
    // leaves the sliding window sooner.
    res.set_header("Retry-After", std::to_string(ctx.quota.settings().window_seconds));
    send_error(res, 429, "Quota exceeded, try again later");
    return false;
}

}  // namespace orvik::backend
