/*
 * Runs the update schedule: a launch phase of timed checks that may install and restart, then an
 * hourly loop that only announces. LaunchUpdateTask wires the system services into LaunchTaskHooks
 * and registers the schedule as a start-up step; every wait goes through a shared StopSignal,
 * whose flag also reaches the updater source, so destroying the task ends the waits and turns a
 * queued restart into a no-op.
 */
#include "src/updates/launch_update_task.h"

#include "bridge/event_table.h"
#include "src/lib/shell.h"
#include "src/platform/app_installation.h"
#include "src/updates/release_updater.h"
#include "src/updates/update_log.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace orvik::native {
namespace {

// Whether the hourly phase follows the launch phase.
enum class LaunchOutcome { GoHourly, Finished };

LaunchOutcome launch_phase(Updater &updater, bool dry_run, const LaunchTaskHooks &hooks)
{
    std::chrono::seconds previous{0};
    // The offsets count from start, so the waits are their differences: 0, 60, 240 and 600
    // seconds.
    for (std::size_t attempt = 1; attempt <= kLaunchCheckOffsets.size(); ++attempt) {
        const auto offset = kLaunchCheckOffsets[attempt - 1];
        if (!hooks.sleep(offset - previous))
            return LaunchOutcome::Finished;  // the app is quitting
        previous = offset;
        hooks.log(QStringLiteral("launch check attempt %1 (dry_run=%2)")
                      .arg(attempt)
                      .arg(dry_run ? QStringLiteral("true") : QStringLiteral("false")));

        auto found = updater.check();
        if (!found) {
            hooks.log(QStringLiteral("launch check failed: ") + found.error());
            // Only a failed check moves on to the next attempt; any answer ends the launch phase.
            continue;
        }
        if (!*found) {
            hooks.log(QStringLiteral("up to date"));
            return LaunchOutcome::GoHourly;
        }
        const Release &release = **found;
        if (dry_run) {
            hooks.log(QStringLiteral("%1 available — NOT installing (dry run)").arg(release.version));
            return LaunchOutcome::GoHourly;
        }
        hooks.log(QStringLiteral("%1 available — downloading").arg(release.version));
        if (auto installed = updater.download_and_install(release, {}); !installed) {
            hooks.log(QStringLiteral("download/install of %1 failed: %2").arg(release.version, installed.error()));
            // A failed install is not retried here; the hourly phase that follows never installs,
            // it only announces.
            return LaunchOutcome::GoHourly;
        }
        hooks.log(QStringLiteral("installed %1, restarting").arg(release.version));
        // A restart that works replaces this process; one that fails must
        // not leave the session without its hourly checks.
        hooks.restart();
        // restart only queues the real restart on the main thread, so control comes back here and
        // the hourly phase starts unless the process is replaced first.
        return LaunchOutcome::GoHourly;
    }
    hooks.log(QStringLiteral("launch checks exhausted; hourly checks continue"));
    return LaunchOutcome::GoHourly;
}

void hourly_phase(Updater &updater, const LaunchTaskHooks &hooks)
{
    // The first hourly check comes a full interval after the launch phase ends, and the loop stops
    // as soon as sleep reports a stop.
    while (hooks.sleep(kHourlyCheckInterval)) {
        auto found = updater.check();
        if (!found)
            hooks.log(QStringLiteral("hourly check failed: ") + found.error());
        else if (!*found)
            hooks.log(QStringLiteral("hourly check: up to date"));
        else {
            hooks.log(QStringLiteral("hourly check: %1 available — announcing").arg((*found)->version));
            hooks.announce((*found)->version);
        }
    }
}

}  // namespace

void auto_update_on_launch(const LaunchTaskHooks &hooks)
{
    if (hooks.release_previous_version)
        hooks.release_previous_version();
    const bool dry_run = qEnvironmentVariableIsSet("ORVIK_SKIP_AUTO_UPDATE");
    auto updater = hooks.obtain_updater();
    // Without an updater, neither phase runs, not even the hourly announcements.
    if (!updater) {
        hooks.log(QStringLiteral("updater unavailable, skipping: ") + updater.error());
        return;
    }
    if (launch_phase(**updater, dry_run, hooks) == LaunchOutcome::Finished)
        return;
    hourly_phase(**updater, hooks);
}

class LaunchUpdateTask::StopSignal {
public:
    bool sleep_for(std::chrono::seconds duration)
    {
        std::unique_lock lock(mutex_);
        // wait_for with a predicate returns true if the flag is set, whether before the call or
        // during the wait, so sleep_for gives false on a stop and true after the full duration.
        return !wake_.wait_for(lock, duration, [this] { return flag_->load(); });
    }
    void stop()
    {
        {
            // Setting the flag under the mutex keeps a sleeper from testing it just before the
            // store and then missing the notification.
            std::lock_guard lock(mutex_);
            flag_->store(true);
        }
        wake_.notify_all();
    }
    bool stopped() const { return flag_->load(); }
    std::shared_ptr<const std::atomic_bool> flag() const { return flag_; }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    // Shared so that the updater source and the queued restart can still observe a stop after the
    // task object is gone.
    std::shared_ptr<std::atomic_bool> flag_ = std::make_shared<std::atomic_bool>(false);
};

LaunchUpdateTask::LaunchUpdateTask(Shell &shell) : stop_(std::make_shared<StopSignal>())
{
    UpdateServices services = system_update_services();
    LaunchTaskHooks hooks{
        // The task starts once the app is up, which is what a freshly
        // installed version had to show before its predecessor may go.
        .release_previous_version =
            [] {
                if (auto installation = platform::running_installation())
                    (*installation)->release_previous_version();
            },
        .obtain_updater = system_updater_source(stop_->flag()),
        .sleep = [stop = stop_](std::chrono::seconds duration) { return stop->sleep_for(duration); },
        .log = updater_log,
        .announce =
            [&shell](const QString &version) {
                // The shell is captured by reference, so announcing relies on the shell still
                // existing while the schedule runs.
                shell.emit_event(QString::fromLatin1(bridge::events::kUpdateAvailable), version);
            },
        // The restart replaces the process, so it happens on the main thread
        // between two events rather than under some worker's feet.
        .restart =
            [restart = services.restart, stop = stop_] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [restart, stop] {
                        // A stop between queuing and running, such as the task's destruction,
                        // cancels the restart.
                        if (stop->stopped())
                            return;
                        if (auto restarted = restart(); !restarted)
                            updater_log(QStringLiteral("restart failed: ") + restarted.error());
                    },
                    Qt::QueuedConnection);
            },
    };
    // The step owns the moved hooks; their copies of stop_ keep the StopSignal alive for as long
    // as the schedule runs.
    shell.startup_steps().start_launch_update_task = [hooks = std::move(hooks)] { auto_update_on_launch(hooks); };
}

LaunchUpdateTask::~LaunchUpdateTask()
{
    // Wakes every sleep, so both phases end at their current wait rather than after the full
    // interval.
    stop_->stop();
}

}  // namespace orvik::native
