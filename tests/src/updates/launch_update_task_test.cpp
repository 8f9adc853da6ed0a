// The launch-time task's schedule with a scripted updater and injected
// sleeps: no real minutes pass.

#include "src/updates/launch_update_task.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

using namespace orvik;
using namespace std::chrono_literals;
using native::Release;

namespace {

using CheckResult = std::expected<std::optional<Release>, QString>;

// Builds a Release of the given version that carries a download entry, with the two middle members
// left empty.
Release release(const char *version)
{
    return Release{QString::fromLatin1(version), {}, {}, native::ReleaseDownload{"u", "s"}};
}
CheckResult offers(const char *version)
{
    return std::optional<Release>(release(version));
}
// A successful check that offers nothing, which the task logs as up to date.
CheckResult up_to_date()
{
    return std::optional<Release>();
}
CheckResult fails(const char *why)
{
    return std::unexpected(QString::fromLatin1(why));
}

// Shared by the scripted updater and the hooks: the first four members script the run and the rest
// record what the task did.
struct Recorder {
    std::vector<CheckResult> checks;
    std::size_t checked = 0;
    std::expected<void, QString> install_result;
    // How many sleeps succeed; the next one returns false, which the task takes as the app
    // quitting.
    int sleeps_allowed = 0;

    std::vector<std::chrono::seconds> sleeps;
    QStringList log;
    QStringList installs;
    QStringList announced;
    int restarts = 0;
    int updaters = 0;
    // Counts release_previous_version calls made before any updater was obtained, so the tests can
    // check the order.
    int released_before_first_updater = 0;
};

class ScriptedUpdater final : public native::Updater {
public:
    explicit ScriptedUpdater(Recorder &r) : r_(r) {}
    CheckResult check() override
    {
        // Once the script is used up, every further check fails, so a task that checks more often
        // than a scenario plans shows an extra failure in the log instead of reading past the
        // vector.
        if (r_.checked == r_.checks.size())
            return fails("script ran out");
        const std::size_t index = r_.checked++;
        return r_.checks[index];
    }
    // Records the version and returns the scripted result; the progress callback is never called.
    std::expected<void, QString> download_and_install(const Release &release, const native::DownloadProgress &) override
    {
        r_.installs << release.version;
        return r_.install_result;
    }

private:
    Recorder &r_;
};

// Wires every hook to the recorder; a given `unavailable` makes obtain_updater fail with that
// message.
native::LaunchTaskHooks hooks_for(Recorder &r, std::optional<QString> unavailable = {})
{
    return native::LaunchTaskHooks{
        .release_previous_version =
            [&r] {
                if (r.updaters == 0)
                    ++r.released_before_first_updater;
            },
        .obtain_updater = [&r, unavailable]() -> std::expected<std::unique_ptr<native::Updater>, QString> {
            ++r.updaters;
            if (unavailable)
                return std::unexpected(*unavailable);
            return std::make_unique<ScriptedUpdater>(r);
        },
        .sleep =
            [&r](std::chrono::seconds d) {
                // The refused sleep is not recorded, so `sleeps` lists exactly the waits the task
                // began and survived; its false return ends the task.
                if (int(r.sleeps.size()) >= r.sleeps_allowed)
                    return false;  // the app quits here
                r.sleeps.push_back(d);
                return true;
            },
        .log = [&r](const QString &m) { r.log << m; },
        .announce = [&r](const QString &v) { r.announced << v; },
        .restart = [&r] { ++r.restarts; },
    };
}

// One run: whether it is a dry run, the scripted inputs, and the expected sleeps, log lines,
// installs, announcements and restarts.
struct Scenario {
    const char *name;
    bool dry_run;
    std::vector<CheckResult> checks;
    std::expected<void, QString> install_result;
    int sleeps_allowed;
    std::vector<std::chrono::seconds> sleeps;
    QStringList log;
    QStringList installs;
    QStringList announced;
    int restarts;
};

void PrintTo(const Scenario &s, std::ostream *os)
{
    *os << s.name;
}

// The scenario's name as a test name: "a dry run" gives "ADryRun".
std::string test_name(const ::testing::TestParamInfo<Scenario> &info)
{
    std::string name;
    bool upper = true;
    // Drops each non-alphanumeric character and upper-cases the character after it, as well as the
    // first one.
    for (const char *c = info.param.name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// The launch attempts wait 0, 60, 240 and 600 seconds. After a success, an install attempt or four
// failures, checks repeat every 3600 seconds and only announce. The restart hook only counts and
// returns, so a run carries on into the hourly phase as it would after a failed restart.
const Scenario kScenarios[] = {
    {"answer at the fourth attempt installs and restarts",
     false,
     {fails("down"), fails("down"), fails("down"), offers("0.6.0")},
     {},
     4,
     {0s, 60s, 240s, 600s},
     {"launch check attempt 1 (dry_run=false)", "launch check failed: down", "launch check attempt 2 (dry_run=false)",
      "launch check failed: down", "launch check attempt 3 (dry_run=false)", "launch check failed: down",
      "launch check attempt 4 (dry_run=false)", "0.6.0 available — downloading", "installed 0.6.0, restarting"},
     {"0.6.0"},
     {},
     1},
    {"a restart that fails leaves the hourly checks running",
     false,
     {offers("0.6.0"), offers("0.6.0")},
     {},
     2,
     {0s, 3600s},
     {"launch check attempt 1 (dry_run=false)", "0.6.0 available — downloading", "installed 0.6.0, restarting",
      "hourly check: 0.6.0 available — announcing"},
     {"0.6.0"},
     {"0.6.0"},
     1},
    {"four failures go on to hourly checks an hour later",
     false,
     {fails("a"), fails("b"), fails("c"), fails("d"), up_to_date()},
     {},
     5,
     {0s, 60s, 240s, 600s, 3600s},
     {"launch check attempt 1 (dry_run=false)", "launch check failed: a", "launch check attempt 2 (dry_run=false)",
      "launch check failed: b", "launch check attempt 3 (dry_run=false)", "launch check failed: c",
      "launch check attempt 4 (dry_run=false)", "launch check failed: d",
      "launch checks exhausted; hourly checks continue", "hourly check: up to date"},
     {},
     {},
     0},
    {"hourly checks announce every hour and never install",
     false,
     {up_to_date(), offers("0.6.0"), fails("timeout"), offers("0.6.1")},
     {},
     4,
     {0s, 3600s, 3600s, 3600s},
     {"launch check attempt 1 (dry_run=false)", "up to date", "hourly check: 0.6.0 available — announcing",
      "hourly check failed: timeout", "hourly check: 0.6.1 available — announcing"},
     {},
     {"0.6.0", "0.6.1"},
     0},
    {"a dry run logs the version and keeps running",
     true,
     {offers("0.6.0"), offers("0.6.0")},
     {},
     2,
     {0s, 3600s},
     {"launch check attempt 1 (dry_run=true)", "0.6.0 available — NOT installing (dry run)",
      "hourly check: 0.6.0 available — announcing"},
     {},
     {"0.6.0"},
     0},
    {"a failed install is logged and hourly checks follow",
     false,
     {offers("0.6.0"), up_to_date()},
     std::unexpected(QStringLiteral("Download request failed with status: 404")),
     2,
     {0s, 3600s},
     {"launch check attempt 1 (dry_run=false)", "0.6.0 available — downloading",
      "download/install of 0.6.0 failed: Download request failed with status: 404", "hourly check: up to date"},
     {"0.6.0"},
     {},
     0},
    {"quitting during the launch phase ends the task",
     false,
     {fails("down")},
     {},
     1,
     {0s},
     {"launch check attempt 1 (dry_run=false)", "launch check failed: down"},
     {},
     {},
     0},
};

class LaunchSchedule : public ::testing::TestWithParam<Scenario> {
protected:
    // Clears the variable after each case, so a dry-run case does not leak into later tests.
    void TearDown() override { qunsetenv("ORVIK_SKIP_AUTO_UPDATE"); }
};

TEST_P(LaunchSchedule, FollowsTheLaunchScheduleThenChecksHourly)
{
    const Scenario &s = GetParam();
    if (s.dry_run)
        qputenv("ORVIK_SKIP_AUTO_UPDATE", "");  // present, even empty, means dry run
    else
        qunsetenv("ORVIK_SKIP_AUTO_UPDATE");
    Recorder r;
    // The recorder gets its own copy of the script, since ScriptedUpdater consumes it by index.
    r.checks.assign(s.checks.begin(), s.checks.end());
    r.install_result = s.install_result;
    r.sleeps_allowed = s.sleeps_allowed;

    // Runs the whole task on this thread; it returns once a sleep is refused or the updater is
    // unavailable, so no real time passes.
    native::auto_update_on_launch(hooks_for(r));

    EXPECT_EQ(r.sleeps, s.sleeps);
    EXPECT_EQ(r.log, s.log);
    EXPECT_EQ(r.installs, s.installs);
    EXPECT_EQ(r.announced, s.announced);
    EXPECT_EQ(r.restarts, s.restarts);
    // One updater serves both the launch attempts and the hourly checks.
    EXPECT_EQ(r.updaters, 1) << "the updater is obtained once";
    EXPECT_EQ(r.released_before_first_updater, 1) << "the version an update replaced goes first, once";
}

INSTANTIATE_TEST_SUITE_P(LaunchUpdateTask, LaunchSchedule, ::testing::ValuesIn(kScenarios), test_name);

TEST(LaunchUpdateTask, AnUnavailableUpdaterEndsTheTaskForGood)
{
    Recorder r;
    // Plenty of sleeps are allowed, so an empty sleeps list shows the task stopped by itself and
    // not because a sleep was refused.
    r.sleeps_allowed = 100;
    native::auto_update_on_launch(hooks_for(r, QStringLiteral("updates are not configured: no update endpoint")));
    EXPECT_EQ(r.log, QStringList{"updater unavailable, skipping: updates are not configured: no update endpoint"});
    EXPECT_TRUE(r.sleeps.empty()) << "neither launch nor hourly checks";
    EXPECT_EQ(r.released_before_first_updater, 1) << "a replaced version goes even when updates are off";
}

}  // namespace
