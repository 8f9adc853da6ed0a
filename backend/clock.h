#pragma once
// The backend's notion of "now". Tests move it forward to exercise expiry
// and retention without waiting.

#include <chrono>
#include <cstdint>
#include <functional>

namespace orvik::backend {

using Clock = std::function<std::chrono::system_clock::time_point()>;

inline Clock system_clock()
{
    return [] { return std::chrono::system_clock::now(); };
}

inline std::int64_t to_unix_ms(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace orvik::backend
