/*
 * Keeps the outcome of update checks and the version the banner offers. Scheduled checks, manual
 * checks and native announcements all end in apply. apply keeps the answer of the latest-started
 * check, sets or clears the offered version and emits changed. bannerVersion then filters the
 * offered version through this run's dismissal and the per-version flag in storage.
 */
#include "ui/features/updates/update_state.h"

#include "ui/core/base/storage_keys.h"
#include "ui/core/service/bridge_call.h"

namespace orvik::ui {
namespace {

QString dismissalKey(const QString &version)
{
    // Each version has its own storage key, so dismissing one version leaves a later one visible.
    return keys::kUpdateDismissedPrefix + version;
}

}  // namespace

UpdateState::UpdateState(bridge::Bridge *bridge, Storage &local, IntervalTimerFactory timers, MonotonicClock clock,
                         QObject *parent)
    : QObject(parent), bridge_(bridge), local_(local), clock_(std::move(clock)), schedule_(timers())
{
}

UpdateState::~UpdateState()
{
    if (bridge_ && listener_)
        bridge_->unlisten(*listener_);
}

void UpdateState::start()
{
    if (!bridge_ || listener_)
        return;
    // The first timer shot runs a check, then re-arms the same timer with the hourly interval.
    schedule_->start(kFirstCheckMs, [this] {
        runCheck(false);
        schedule_->start(kCheckIntervalMs, [this] { runCheck(false); });
    });
    listener_ = bridge_->listen(QStringLiteral("orvik:update-available"), [this](const QJsonValue &payload) {
        // An announcement is an answer of a check made at its arrival.
        const QString version = payload.toString().trimmed();
        if (!version.isEmpty())
            apply(CheckResult::available(version), clock_());
    });
}

void UpdateState::checkNow()
{
    if (manualCheckRunning())
        return;
    runCheck(true);
}

void UpdateState::runCheck(bool manual)
{
    // The start time is taken before the call, so answers are ranked by when their checks began,
    // not by when they came back.
    const qint64 startedAt = clock_();
    if (!bridge_) {
        // Without a bridge a manual check answers NoEndpoint at once and never enters the running
        // state.
        apply({CheckResult::Kind::NoEndpoint, {}, {}}, startedAt);
        return;
    }
    if (manual) {
        manualCheckRunning_ = true;
        Q_EMIT changed();
    }
    invoke(*bridge_, QStringLiteral("orvik_check_for_update"), {}, this,
           [this, manual, startedAt](bridge::Result answer) {
               if (manual)
                   manualCheckRunning_ = false;
               apply(readCheckAnswer(answer), startedAt);
           });
}

void UpdateState::apply(const CheckResult &result, qint64 startedAt)
{
    // A slow check never overwrites the answer of one started later.
    if (lastStartedAt_ && startedAt < *lastStartedAt_) {
        Q_EMIT changed();  // a manual check may have ended
        return;
    }
    // Equal start times pass the check above, so of two results stamped at the same moment, the
    // one applied later stands.
    lastStartedAt_ = startedAt;
    last_ = result;
    switch (result.kind) {
    case CheckResult::Kind::Available:
        offered_ = result.version;
        // A new offer clears this run's dismissal. A stored dismissal for that same version still
        // hides it.
        dismissedThisRun_ = false;
        break;
    case CheckResult::Kind::NoUpdate: offered_.clear(); break;
    case CheckResult::Kind::NoEndpoint:
    // Failures keep the offered version, so a failed check leaves the banner as it was.
    case CheckResult::Kind::Error: break;
    }
    Q_EMIT changed();
}

QString UpdateState::bannerVersion() const
{
    if (offered_.isEmpty() || dismissedThisRun_ || local_.getItem(dismissalKey(offered_)) == QStringLiteral("1"))
        return {};
    return offered_;
}

void UpdateState::dismiss()
{
    if (!offered_.isEmpty())
        local_.setItem(dismissalKey(offered_), QStringLiteral("1"));
    dismissedThisRun_ = true;
    Q_EMIT changed();
}

}  // namespace orvik::ui
