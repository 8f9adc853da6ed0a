#pragma once
// Timers that run on a clock the test moves by hand, so that debounce and
// polling logic is tested in microseconds and without flakiness.

#include "ui/core/base/clock.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace orvik::test {

class ManualTimers {
public:
    ui::IntervalTimerFactory factory()
    {
        return [state = state_] { return std::make_unique<Timer>(state); };
    }

    // Moves time forward, firing every timer that falls due, in time order.
    void advance(qint64 ms)
    {
        const qint64 target = state_->now + ms;
        while (true) {
            std::shared_ptr<Slot> next;
            for (const auto &slot : state_->entries) {
                if (slot->active && slot->due <= target && (!next || slot->due < next->due))
                    next = slot;
            }
            if (!next)
                break;
            state_->now = next->due;
            next->due += next->interval;
            auto tick = next->tick;  // the tick may restart or stop its timer
            tick();
        }
        state_->now = target;
    }

    qint64 now() const { return state_->now; }
    // How many timers are running.
    int running() const
    {
        return static_cast<int>(std::ranges::count_if(state_->entries, [](const auto &s) { return s->active; }));
    }

private:
    struct Slot {
        bool active = false;
        qint64 due = 0;
        qint64 interval = 0;
        std::function<void()> tick;
    };
    struct State {
        qint64 now = 0;
        std::vector<std::shared_ptr<Slot>> entries;
    };
    class Timer final : public ui::IntervalTimer {
    public:
        explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)), slot_(std::make_shared<Slot>())
        {
            state_->entries.push_back(slot_);
        }
        ~Timer() override
        {
            slot_->active = false;
            std::erase(state_->entries, slot_);
        }
        void start(int intervalMs, std::function<void()> tick) override
        {
            *slot_ = Slot{true, state_->now + intervalMs, intervalMs, std::move(tick)};
        }
        void stop() override { slot_->active = false; }

    private:
        std::shared_ptr<State> state_;
        std::shared_ptr<Slot> slot_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orvik::test
