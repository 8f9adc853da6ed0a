/*
 * Provides the real time sources: a millisecond clock and a repeating QTimer behind the
 * IntervalTimer interface that audio code and tests can swap.
 */
#include "ui/core/base/clock.h"

namespace orvik::ui {

MonotonicClock steadyClock()
{
    return [] {
        // A single static timer started on first use, so every clock returned here counts from the
        // same moment.
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    };
}

namespace {

class QtIntervalTimer final : public IntervalTimer {
public:
    QtIntervalTimer() { timer_.setTimerType(Qt::PreciseTimer); }
    void start(int intervalMs, std::function<void()> tick) override
    {
        // Removes the previous tick so starting again does not run two callbacks per timeout.
        QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
        // Using the timer as context ends the connection when the timer is destroyed.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
        timer_.start(intervalMs);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<IntervalTimer> makeQtIntervalTimer()
{
    return std::make_unique<QtIntervalTimer>();
}

}  // namespace orvik::ui
