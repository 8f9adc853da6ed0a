/*
 * Keeps each user's audio seconds in the usage table, one row per user and UTC day, with the day
 * taken from the injected clock. record adds to that row under the database lock. figures sums
 * today's row and every row whose "YYYY-MM" prefix matches today's.
 */
#include "backend/usage_meter.h"

#include "backend/time_format.h"

namespace orvik::backend {

void UsageMeter::record(const std::string &user_id, double seconds)
{
    const std::string day = utc_day(to_unix_ms(clock_()));
    auto lock = db_.lock();
    db_.prepare("INSERT INTO usage (user_id, day, seconds) VALUES (?1, ?2, ?3) "
                "ON CONFLICT (user_id, day) DO UPDATE SET seconds = seconds + ?3")
        .bind_all(user_id, day, seconds)
        .run();
}

UsageFigures UsageMeter::figures(const std::string &user_id)
{
    const std::string day = utc_day(to_unix_ms(clock_()));
    auto lock = db_.lock();
    auto query = db_.prepare(
        "SELECT COALESCE(SUM(CASE WHEN day = ?2 THEN seconds END), 0), COALESCE(SUM(seconds), 0) FROM usage "
        "WHERE user_id = ?1 AND substr(day, 1, 7) = substr(?2, 1, 7)");
    query.bind_all(user_id, day);
    query.step();
    return {.today_seconds = query.real(0), .month_seconds = query.real(1)};
}

}  // namespace orvik::backend
