#pragma once
// auto_update_on_launch: shortly after start the app checks for a newer
// version (at 0, 60, 300 and 900 s until one check gets an answer) and, if
// there is one, installs it and restarts; afterwards it checks hourly and
// only announces newer versions. ORVIK_SKIP_AUTO_UPDATE in the environment,
// even empty, makes it a dry run that checks and logs but never installs.

#include "src/updates/update_commands.h"

#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

namespace orvik::native {

class Shell;

inline constexpr std::array<std::chrono::seconds, 4> kLaunchCheckOffsets{
    std::chrono::seconds(0), std::chrono::seconds(60), std::chrono::seconds(300), std::chrono::seconds(900)};
inline constexpr std::chrono::seconds kHourlyCheckInterval{3600};

struct LaunchTaskHooks {
    // Lets go of the version an update replaced, now that this one runs.
    std::function<void()> release_previous_version;
    UpdaterSource obtain_updater;
    // Waits; false when the task is to end instead (the app is quitting).
    std::function<bool(std::chrono::seconds)> sleep;
    std::function<void(const QString &message)> log;
    std::function<void(const QString &version)> announce;
    // Called after a successful install; the process normally ends there.
    std::function<void()> restart;
};

// Runs until the process ends or `sleep` says to stop.
void auto_update_on_launch(const LaunchTaskHooks &hooks);

// The desktop app's launch-time task: installs itself as the shell's
// start-up step and, when destroyed, makes the running task end (its waits
// and transfers stop), so that quitting never waits for the next check.
class LaunchUpdateTask {
public:
    explicit LaunchUpdateTask(Shell &shell);
    ~LaunchUpdateTask();
    LaunchUpdateTask(const LaunchUpdateTask &) = delete;
    LaunchUpdateTask &operator=(const LaunchUpdateTask &) = delete;

    class StopSignal;

private:
    std::shared_ptr<StopSignal> stop_;
};

}  // namespace orvik::native
