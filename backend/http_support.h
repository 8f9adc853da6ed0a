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

// The body as a JSON object; the error is the detail to send with 422.
std::expected<nlohmann::json, std::string> json_object_body(const httplib::Request &req);

// A string member, trimmed; nothing when absent, null or not a string.
std::optional<std::string> trimmed_string(const nlohmann::json &object, const char *name);
std::string trim_copy(const std::string &text);

using AuthedHandler = std::function<void(const httplib::Request &, httplib::Response &, const SessionContext &)>;

// Runs `handler` only for a request with a valid session token (from the
// Authorization header); answers 401 otherwise.
httplib::Server::Handler authenticated(BackendContext &ctx, AuthedHandler handler);

// Answers 429 and returns false when the user is over the quota.
bool within_quota(BackendContext &ctx, const SessionContext &session, httplib::Response &res);

}  // namespace orvik::backend
