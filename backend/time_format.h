#pragma once
// ISO 8601 times as the service writes them: UTC with milliseconds and "Z".

#include <cstdint>
#include <string>

namespace orvik::backend {

std::string iso8601_utc(std::int64_t unix_ms);

// The UTC calendar day ("2025-03-14") of a moment, for daily usage figures.
std::string utc_day(std::int64_t unix_ms);

}  // namespace orvik::backend
