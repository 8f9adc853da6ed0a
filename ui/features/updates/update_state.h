#pragma once
// The main window's update state: when checks run (8 s after start-up, then
// hourly, and on request from the About room), which answer stands (the one
// of the latest-started check), the version the banner offers, and the
// user's dismissals of it. Held by the main controller; the banner and the
// About room's update row read it.

#include "bridge/bridge.h"
#include "ui/core/base/clock.h"
#include "ui/core/base/storage.h"
#include "ui/features/updates/update_answers.h"

#include <QObject>

#include <memory>
#include <optional>

namespace orvik::ui {

class UpdateState final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstCheckMs = 8'000;
    static constexpr int kCheckIntervalMs = 3'600'000;

    // `bridge` is null without a native layer; `local` outlives the state.
    UpdateState(bridge::Bridge *bridge, Storage &local, IntervalTimerFactory timers = makeQtIntervalTimer,
                MonotonicClock clock = steadyClock(), QObject *parent = nullptr);
    ~UpdateState() override;

    // Schedules the automatic checks and listens for versions announced by
    // the native layer's own hourly check. Only with a native layer.
    void start();

    // The manual check from the About room; ignored while one runs.
    void checkNow();
    bool manualCheckRunning() const { return manualCheckRunning_; }

    // The result of the last applied check, none before the first.
    const std::optional<CheckResult> &lastResult() const { return last_; }
    // The version to offer, or empty when the banner stays hidden.
    QString bannerVersion() const;
    // Hides the banner for this version, for good.
    void dismiss();

    bridge::Bridge *bridge() const { return bridge_; }

Q_SIGNALS:
    void changed();

private:
    void runCheck(bool manual);
    void apply(const CheckResult &result, qint64 startedAt);

    bridge::Bridge *bridge_;
    Storage &local_;
    MonotonicClock clock_;
    std::unique_ptr<IntervalTimer> schedule_;
    std::optional<bridge::ListenerId> listener_;
    std::optional<CheckResult> last_;
    std::optional<qint64> lastStartedAt_;
    QString offered_;
    bool dismissedThisRun_ = false;
    bool manualCheckRunning_ = false;
};

}  // namespace orvik::ui
