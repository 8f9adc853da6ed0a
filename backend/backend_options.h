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
    // Registration answers "verification_required" and logs a confirmation
    // link instead of signing the device in at once.
    bool confirm_by_email = false;
    std::size_t max_request_bytes = 32 * 1024 * 1024;
    double max_audio_seconds = 15 * 60;
    QuotaSettings quota;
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
