#pragma once
// Shared pieces of the HTTP handlers: JSON replies and errors with `detail`,
// bearer tokens, JSON bodies, and the authenticated-handler wrapper.

#include "backend/backend_context.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace orvik::backend {

void send_json(httplib::Response &res, int status, const nlohmann::json &body);
// {"detail": detail}, the error shape every client reads.
void send_error(httplib::Response &res, int status, const std::string &detail);

// The token of an "Authorization: Bearer …" header, trimmed.
std::optional<std::string> bearer_token(const httplib::Request &req);

struct RequestError {
    int status;
    std::string detail;
};
void send_error(httplib::Response &res, const RequestError &error);

// The body as a JSON object. It must be sent as application/json (415
// otherwise), which a web page cannot do across origins without the
// browser asking first, and must parse as an object (422 otherwise).
std::expected<nlohmann::json, RequestError> json_object_body(const httplib::Request &req);

// A string member, trimmed; nothing when absent, null or not a string.
std::optional<std::string> trimmed_string(const nlohmann::json &object, const char *name);
std::string trim_copy(const std::string &text);
// Text a client sent, fit for one log line: control characters become '?'.
std::string log_safe(std::string_view text);

using AuthedHandler = std::function<void(const httplib::Request &, httplib::Response &, const SessionContext &)>;

// The session of the request's bearer token; answers 401 when there is none.
std::optional<SessionContext> require_session(BackendContext &ctx, const httplib::Request &req, httplib::Response &res);

// Runs `handler` only for a request with a valid session token (from the
// Authorization header); answers 401 otherwise.
httplib::Server::Handler authenticated(BackendContext &ctx, AuthedHandler handler);

// Answers 429 and returns false when the user is over the quota.
bool within_quota(BackendContext &ctx, const SessionContext &session, httplib::Response &res);

}  // namespace orvik::backend
