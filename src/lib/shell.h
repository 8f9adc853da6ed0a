#pragma once
// The application shell: event loop hooks, the async runtime, the blocking
// pool, the event bus, the window registry, the shell facilities and the
// shared state. It runs with a display (the desktop app) and without one
// (orvik-cli and most tests); commands that need a window fail on their own
// terms when there is none.

#include "src/lib/event_bus.h"
#include "src/lib/shared_state.h"
#include "src/lib/timer_tasks.h"
#include "src/lib/window_registry.h"
#include "src/platform/autostart.h"
#include "src/platform/clipboard.h"
#include "src/platform/global_shortcuts.h"
#include "src/platform/tray.h"

#include <QObject>
#include <QThreadPool>

#include <chrono>

#include <expected>
#include <functional>
#include <memory>

namespace orvik::native {

// The steps of the start-up routine that belong to other modules. A module
// that is not built into this process leaves its step empty.
struct StartupSteps {
    std::function<std::expected<void, QString>()> build_tray;        // failure aborts start-up
    std::function<std::expected<void, QString>()> create_indicator;  // failure is ignored
    std::function<void()> start_launch_update_task;                  // runs detached on the pool
};

// The OS facilities the shell runs on. The app and orvik-cli get this
// build's system back ends; tests hand in fakes. Timers left empty become
// real timers on the shell's thread.
struct ShellFacilities {
    std::unique_ptr<platform::Clipboard> clipboard;
    std::unique_ptr<platform::GlobalShortcuts> global_shortcuts;
    std::unique_ptr<platform::Tray> tray;
    std::unique_ptr<platform::Autostart> autostart;
    std::unique_ptr<TimerTasks> timers;
};

class Shell : public QObject {
    Q_OBJECT
public:
    explicit Shell(ShellFacilities facilities, QObject *parent = nullptr);
    ~Shell() override;

    SharedState &state() { return state_; }
    EventBus &events() { return events_; }
    WindowRegistry &windows() { return windows_; }
    platform::Clipboard &clipboard() { return *clipboard_; }
    platform::GlobalShortcuts &global_shortcuts() { return *global_shortcuts_; }
    platform::Tray &tray() { return *tray_; }
    platform::Autostart &autostart() { return *autostart_; }
    TimerTasks &timers() { return *timers_; }
    // Drops queued pool work and waits at most `limit` for what runs; false
    // when something still runs then.
    bool wait_for_pools(std::chrono::milliseconds limit);
    // Drops queued pool work and waits for what runs, however long it takes.
    void drain_pools();
    QThreadPool &async_pool() { return async_pool_; }
    QThreadPool &blocking_pool() { return blocking_pool_; }

    StartupSteps &startup_steps() { return startup_; }

    // Creates the configured main window (hidden until the start-up routine
    // runs) and then runs the start-up routine; fails as the routine does.
    std::expected<void, QString> start();

    // Emits from any thread; failures have nobody to report to.
    void emit_event(const QString &name, const QJsonValue &payload = QJsonValue::Null);

private:
    std::expected<void, QString> run_startup_routine();
    void attach_close_to_tray(QWidget *window);

    SharedState state_;
    EventBus events_;
    WindowRegistry windows_;
    std::unique_ptr<platform::Clipboard> clipboard_;
    std::unique_ptr<platform::GlobalShortcuts> global_shortcuts_;
    std::unique_ptr<platform::Tray> tray_;
    std::unique_ptr<platform::Autostart> autostart_;
    std::unique_ptr<TimerTasks> timers_;
    QThreadPool async_pool_;
    QThreadPool blocking_pool_;
    StartupSteps startup_;
};

}  // namespace orvik::native
