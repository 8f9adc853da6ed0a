#pragma once
// A sliding-window request quota per owner (a user), for the operations that
// cost real work (recognition, rewriting).

#include "backend/clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orvik::backend {

struct QuotaSettings {
    bool enabled = true;
    int max_requests = 120;
    int window_seconds = 60;
    // Beyond this many owners the least recently seen is forgotten, so the
    // table cannot grow without bound.
    int max_tracked_owners = 1000;
};

class RateLimiter {
public:
    RateLimiter(QuotaSettings settings, Clock clock) : settings_(settings), clock_(std::move(clock)) {}

    // Counts one request for the owner; false when it exceeds the quota.
    bool allow(const std::string &owner);
    const QuotaSettings &settings() const { return settings_; }

private:
    struct Window {
        std::deque<std::int64_t> requests;
        std::int64_t last_seen = 0;
    };

    const QuotaSettings settings_;
    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> owners_;
};

}  // namespace orvik::backend
