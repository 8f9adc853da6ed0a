/*
 * Keeps, per owner, the times of requests within the last window. Example with 120 per 60 s: a
 * request at 61 000 ms drops times at or before 1 000 ms and is allowed if fewer than 120 remain;
 * a refused request is not recorded.
 */
#include "backend/rate_limiter.h"

#include <algorithm>

namespace orvik::backend {

bool RateLimiter::allow(const std::string &owner)
{
    if (!settings_.enabled)
        return true;
    const std::int64_t now = to_unix_ms(clock_());
    const std::int64_t window_start = now - std::int64_t{settings_.window_seconds} * 1000;
    std::lock_guard lock(mutex_);
    // A new owner arriving at the cap evicts the least recently seen one, found by a full scan.
    if (!owners_.contains(owner) && owners_.size() >= static_cast<std::size_t>(settings_.max_tracked_owners)) {
        const auto oldest = std::ranges::min_element(
            owners_, [](const auto &a, const auto &b) { return a.second.last_seen < b.second.last_seen; });
        owners_.erase(oldest);
    }
    Window &window = owners_[owner];
    window.last_seen = now;
    while (!window.requests.empty() && window.requests.front() <= window_start)
        window.requests.pop_front();
    if (window.requests.size() >= static_cast<std::size_t>(settings_.max_requests))
        return false;
    window.requests.push_back(now);
    return true;
}

}  // namespace orvik::backend
