#pragma once
// Delayed tasks of the shell (tray blink, indicator auto-hide). A task runs
// once after its delay; callers cancel it by generation counters, not by
// handles. Tests install a manual clock instead of real timers.

#include <QObject>

#include <chrono>
#include <functional>

namespace orvik::native {

class TimerTasks {
public:
    virtual ~TimerTasks() = default;
    // May be called from any thread.
    virtual void run_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// Precise single-shot timers on the context's (main) thread. A waiting task
// holds no worker thread, and tasks still pending when the context is
// destroyed are dropped, so shutdown never waits for them.
class MainThreadTimers final : public TimerTasks {
public:
    explicit MainThreadTimers(QObject &context) : context_(context) {}
    void run_after(std::chrono::milliseconds delay, std::function<void()> task) override;

private:
    QObject &context_;
};

}  // namespace orvik::native
