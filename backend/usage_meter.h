#pragma once
// Seconds of audio each user had transcribed, per UTC day.

#include "backend/clock.h"
#include "backend/database.h"

#include <string>

namespace orvik::backend {

struct UsageFigures {
    double today_seconds = 0;
    double month_seconds = 0;
};

class UsageMeter {
public:
    UsageMeter(Database &db, Clock clock) : db_(db), clock_(std::move(clock)) {}

    void record(const std::string &user_id, double seconds);
    UsageFigures figures(const std::string &user_id);

private:
    Database &db_;
    Clock clock_;
};

}  // namespace orvik::backend
