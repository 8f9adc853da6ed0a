/*
 * Supplies ShellFixture, which builds a NativeLayer from the fake clipboard, global shortcuts and
 * tray plus ManualTimers, and lets tests invoke bridge commands and record events by name.
 * ManualTimers never schedules anything: run_after only stores each task with its delay,
 * pending_delays lists what is armed, and elapse runs the current batch. The order of commands and
 * elapse calls therefore decides exactly which delayed steps a test sees.
 */
#pragma once
// A native layer on fake facilities, with a manual clock for the shell's
// delayed tasks so that blink and auto-hide steps run when the test says.

#include "src/platform/fake/fake_clipboard.h"
#include "src/platform/fake/fake_global_shortcuts.h"
#include "src/platform/fake/fake_tray.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

namespace orvik::test {

class ManualTimers final : public native::TimerTasks {
public:
    void run_after(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        std::lock_guard lock(mutex_);
        // The delay is only stored, for pending_delays to report; no time is ever waited.
        pending_.push_back({delay, std::move(task)});
    }

    std::vector<std::chrono::milliseconds> pending_delays() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::chrono::milliseconds> delays;
        for (const auto &entry : pending_)
            delays.push_back(entry.delay);
        return delays;
    }

    // Lets the time of every task pending now pass; tasks they schedule in
    // turn stay pending.
    void elapse()
    {
        std::vector<Entry> due;
        {
            std::lock_guard lock(mutex_);
            // The batch is swapped out under the lock and run after the lock is released. A task
            // that calls run_after can therefore take the mutex again, and whatever it schedules
            // lands in the fresh pending_ list rather than in the batch being run.
            due.swap(pending_);
        }
        for (auto &entry : due)
            entry.task();
    }

private:
    struct Entry {
        std::chrono::milliseconds delay;
        std::function<void()> task;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> pending_;
};

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture()
    {
        auto clipboard = std::make_unique<platform::FakeClipboard>();
        auto shortcuts = std::make_unique<platform::FakeGlobalShortcuts>();
        auto tray = std::make_unique<platform::FakeTray>();
        auto timers = std::make_unique<ManualTimers>();
        // The raw pointers are taken before the moves empty the unique_ptrs. They stay usable as
        // long as layer_ owns the objects.
        shortcuts_ = shortcuts.get();
        tray_ = tray.get();
        timers_ = timers.get();
        layer_ = std::make_unique<native::NativeLayer>(native::ShellFacilities{
            .clipboard = std::move(clipboard),
            .global_shortcuts = std::move(shortcuts),
            .tray = std::move(tray),
            .timers = std::move(timers),
        });
    }

    native::Shell &shell() { return layer_->shell(); }
    bridge::Bridge &bridge() { return layer_->bridge(); }

    bridge::Result invoke(const char *name, const QJsonObject &args = {})
    {
        return invoke_and_wait(bridge(), QString::fromLatin1(name), args);
    }

    // Records the payloads of one event, in order of arrival.
    std::vector<QJsonValue> &record(const char *event)
    {
        // recorded_ is a std::map, whose elements keep their address when new keys are inserted.
        // The reference captured by the listener and the one returned to the test stay valid
        // across later record calls.
        auto &log = recorded_[event];
        bridge().listen(QString::fromLatin1(event), [&log](const QJsonValue &payload) { log.push_back(payload); });
        return log;
    }

    std::unique_ptr<native::NativeLayer> layer_;
    platform::FakeGlobalShortcuts *shortcuts_ = nullptr;
    platform::FakeTray *tray_ = nullptr;
    ManualTimers *timers_ = nullptr;

private:
    std::map<std::string, std::vector<QJsonValue>> recorded_;
};

// What a command that succeeds with no value returns, for comparison with bridge results.
inline const QJsonValue kNull = QJsonValue(QJsonValue::Null);

}  // namespace orvik::test
