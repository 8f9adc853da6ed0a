/*
 * Declares one registration function per endpoint group, each taking the server and the shared
 * BackendContext by reference. The settings and Telegram handlers capture ctx by reference, so the
 * context must outlive the server's use of those handlers.
 */
#pragma once
// Each group of endpoints registers itself on the server.

#include "backend/backend_context.h"

#include <httplib.h>

namespace orvik::backend {

void add_readiness_routes(httplib::Server &server, BackendContext &ctx);
void add_auth_routes(httplib::Server &server, BackendContext &ctx);
void add_transcribe_routes(httplib::Server &server, BackendContext &ctx);
void add_settings_routes(httplib::Server &server, BackendContext &ctx);
void add_transform_routes(httplib::Server &server, BackendContext &ctx);
void add_history_routes(httplib::Server &server, BackendContext &ctx);
void add_inbox_routes(httplib::Server &server, BackendContext &ctx);
void add_telegram_routes(httplib::Server &server, BackendContext &ctx);
void add_admin_routes(httplib::Server &server, BackendContext &ctx);

}  // namespace orvik::backend
