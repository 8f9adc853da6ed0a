#pragma once
// How one backend instance is configured (command line, or a test).

#include "backend/connection_limits.h"
#include "backend/rate_limiter.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace orvik::backend {

// Receives every log line; by default they go to standard error.
using LogSink = std::function<void(const std::string &line)>;

struct BackendOptions {
    std::filesystem::path data_dir;
    std::string host = "127.0.0.1";
    int port = 8787;  // 0 picks a free port
    // Reported by /ready; "production" makes clients insist on durable
    // storage and an enabled quota.
    std::string environment = "development";
    // Every registration answers "verification_required" and logs a
    // confirmation link, a new account's too. (A new device for an
    // existing account always waits for its owner to confirm it.)
    bool confirm_by_email = false;
    // Uploads of recordings; every other request carries a small JSON body.
    std::size_t max_request_bytes = 32 * 1024 * 1024;
    std::size_t max_json_request_bytes = 1024 * 1024;
    double max_audio_seconds = 15 * 60;
    QuotaSettings quota;
    // Device registrations per peer address: each one for an existing
    // account leaves a sign-in waiting and a line in the log.
    QuotaSettings registration_quota{
        .enabled = true, .max_requests = 10, .window_seconds = 60, .max_tracked_owners = 1000};
    // Each open inbox stream holds one worker thread for as long as it lasts;
    // the pool has room for this many streams plus ordinary requests.
    std::size_t max_inbox_streams = 48;
    std::size_t request_threads = 16;
    std::chrono::milliseconds heartbeat_interval{15000};
    // Deadlines and caps for connections; `workers` is set from the two
    // counts above.
    ConnectionLimits connections;
    LogSink log;
};

}  // namespace orvik::backend
