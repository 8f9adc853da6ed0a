#pragma once
// Time sources for audio logic, injectable so tests run in milliseconds.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace orvik::ui {

using MonotonicClock = std::function<qint64()>;  // milliseconds

MonotonicClock steadyClock();

class IntervalTimer {
public:
    virtual ~IntervalTimer() = default;
    virtual void start(int intervalMs, std::function<void()> tick) = 0;
    virtual void stop() = 0;
};

using IntervalTimerFactory = std::function<std::unique_ptr<IntervalTimer>()>;

// A precise QTimer on the current thread's event loop.
std::unique_ptr<IntervalTimer> makeQtIntervalTimer();

}  // namespace orvik::ui
