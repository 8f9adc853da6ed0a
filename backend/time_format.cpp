/*
 * Formats a millisecond Unix time as UTC text. utc_fields floors it to whole seconds and splits
 * those into calendar fields with gmtime_r; iso8601_utc prints the fields with the millisecond
 * remainder, and utc_day prints only the date.
 */
#include "backend/time_format.h"

#include <cstdio>
#include <ctime>

namespace orvik::backend {

namespace {

std::tm utc_fields(std::int64_t unix_ms)
{
    std::int64_t seconds = unix_ms / 1000;
    // Division truncates toward zero, so -1 ms gives 0 s; stepping back to -1 s matches the 999 ms
    // that iso8601_utc prints for it.
    if (unix_ms % 1000 < 0)
        --seconds;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&t, &fields);
    return fields;
}

}  // namespace

std::string iso8601_utc(std::int64_t unix_ms)
{
    const std::tm f = utc_fields(unix_ms);
    const int millis = static_cast<int>(((unix_ms % 1000) + 1000) % 1000);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                  f.tm_hour, f.tm_min, f.tm_sec, millis);
    return text;
}

std::string utc_day(std::int64_t unix_ms)
{
    const std::tm f = utc_fields(unix_ms);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday);
    return text;
}

}  // namespace orvik::backend
