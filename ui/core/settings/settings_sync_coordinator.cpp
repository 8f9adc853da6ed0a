/*
 * Tracks one session through generation_, token_ and loaded_, plus three optional entries: a
 * change waiting for the first load, a change waiting for the pause, and the save in flight.
 * startSessionLoad is followed by completeSessionLoad or failSessionLoad; later changes go through
 * queueSave, the debounce timer calls flushPending, which hands one entry to putSettings, and
 * saveAnswered records the result and rearms the timer. ackedSignature_ is compared with each
 * entry's signature, so returning to the values the service already holds cancels the send.
 */
#include "ui/core/settings/settings_sync_coordinator.h"

namespace orvik::ui {

SettingsSyncCoordinator::SettingsSyncCoordinator(SettingsSyncOperations operations, IntervalTimerFactory timers,
                                                 int debounceMs)
    : ops_(std::move(operations)), timer_(timers()), debounceMs_(debounceMs)
{
}

SettingsSyncCoordinator::~SettingsSyncCoordinator()
{
    cancelTimer();
}

bool SettingsSyncCoordinator::isCurrent(std::uint64_t generation, const QString &token) const
{
    // An empty session token is never current, so after stop() every call is ignored until the
    // next startSessionLoad.
    return generation == generation_ && !token_.isEmpty() && token.trimmed() == token_;
}

SettingsSyncCoordinator::Entry SettingsSyncCoordinator::entryFor(const SyncedSettings &settings) const
{
    // The entry is stamped with the current generation and token, so a later stop() turns it
    // stale.
    return Entry{generation_, token_, settings, syncedSettingsSignature(settings)};
}

void SettingsSyncCoordinator::startSessionLoad(const QString &sessionToken, const SyncedSettings &local)
{
    // A change that was still waiting to be sent carries over into the new
    // load, so a reload never loses it.
    std::optional<Entry> carried = pendingSave_ ? pendingSave_ : preLoadChange_;
    stop();
    token_ = sessionToken.trimmed();
    const std::optional<QString> stored = ops_.loadAckedSignature ? ops_.loadAckedSignature() : std::nullopt;
    const QString localSignature = syncedSettingsSignature(local);
    // With nothing stored, the local values count as what the service holds, so nothing is sent
    // until they change.
    ackedSignature_ = stored ? *stored : localSignature;
    if (carried) {
        // Restamped with the new generation and token; otherwise isCurrent would reject it once
        // sent.
        carried->generation = generation_;
        carried->token = token_;
        preLoadChange_ = std::move(carried);
    } else if (stored && *stored != localSignature) {
        // Changed in an earlier run but never acknowledged: it still has to go.
        preLoadChange_ = entryFor(local);
    }
}

bool SettingsSyncCoordinator::completeSessionLoad(const QString &sessionToken, const SyncedSettings &server)
{
    // Passing generation_ itself means only the token and its being non-empty are checked.
    if (!isCurrent(generation_, sessionToken))
        return false;
    // Set before queueSave, so a pre-load change equal to the service's values is dropped rather
    // than sent.
    setAcked(syncedSettingsSignature(server));
    loaded_ = true;
    if (preLoadChange_) {
        Entry change = *std::exchange(preLoadChange_, std::nullopt);
        queueSave(std::move(change));
        return false;
    }
    return true;
}

void SettingsSyncCoordinator::failSessionLoad(const QString &sessionToken)
{
    if (!isCurrent(generation_, sessionToken))
        return;
    // The acknowledged signature stays the stored or local one, so a waiting change is still
    // compared against it and queued.
    loaded_ = true;
    if (preLoadChange_)
        queueSave(*std::exchange(preLoadChange_, std::nullopt));
}

void SettingsSyncCoordinator::settingsChanged(const QString &sessionToken, const SyncedSettings &local)
{
    if (!isCurrent(generation_, sessionToken))
        return;
    Entry entry = entryFor(local);
    if (!loaded_) {
        // Changing back to the acknowledged values drops the waiting change; nothing is sent for
        // it.
        if (entry.signature == ackedSignature_)
            preLoadChange_.reset();
        else
            preLoadChange_ = std::move(entry);
        return;
    }
    queueSave(std::move(entry));
}

void SettingsSyncCoordinator::queueSave(Entry entry)
{
    if (entry.signature == ackedSignature_) {
        pendingSave_.reset();
        cancelTimer();
        return;
    }
    pendingSave_ = std::move(entry);
    // Cancel then restart rearms the pause, so in a burst each change pushes the send back by
    // debounceMs_ (800 ms by default), and only the last values go.
    cancelTimer();
    restartTimer();
}

void SettingsSyncCoordinator::restartTimer()
{
    // No timer while a save is in flight; saveAnswered calls this again once the answer comes.
    if (timerRunning_ || inFlight_ || !pendingSave_)
        return;
    timerRunning_ = true;
    timer_->start(debounceMs_, [this] { flushPending(); });
}

void SettingsSyncCoordinator::cancelTimer()
{
    if (!timerRunning_)
        return;
    timerRunning_ = false;
    timer_->stop();
}

void SettingsSyncCoordinator::flushPending()
{
    cancelTimer();
    if (inFlight_ || !pendingSave_)
        return;
    Entry entry = *std::exchange(pendingSave_, std::nullopt);
    // A stale entry is dropped, not sent.
    if (!isCurrent(entry.generation, entry.token))
        return;
    // Recorded before putSettings, so the entry is there whenever saveAnswered runs.
    inFlight_ = entry;
    ops_.putSettings(entry.token, entry.settings);
}

void SettingsSyncCoordinator::saveAnswered(bool succeeded)
{
    if (!inFlight_)
        return;
    const Entry sent = *inFlight_;
    // After stop() the answer changes nothing, but inFlight_ is still cleared below so later saves
    // can go.
    if (isCurrent(sent.generation, sent.token)) {
        if (succeeded) {
            setAcked(sent.signature);
            if (ops_.onSaveSuccess)
                ops_.onSaveSuccess();
        } else if (ops_.onSaveFailure) {
            // Not resent on its own: the values stay unacknowledged and go
            // with the next change or after the next load.
            ops_.onSaveFailure();
        }
    }
    inFlight_.reset();
    // A waiting change equal to what was just acknowledged is not sent again.
    if (pendingSave_ && pendingSave_->signature == ackedSignature_)
        pendingSave_.reset();
    restartTimer();
}

void SettingsSyncCoordinator::setAcked(const QString &signature)
{
    ackedSignature_ = signature;
    if (ops_.storeAckedSignature)
        ops_.storeAckedSignature(signature);
}

void SettingsSyncCoordinator::stop()
{
    // inFlight_ is kept: its old generation makes its answer a no-op, and saveAnswered still
    // clears it.
    ++generation_;
    token_.clear();
    loaded_ = false;
    ackedSignature_.clear();
    preLoadChange_.reset();
    pendingSave_.reset();
    cancelTimer();
}

}  // namespace orvik::ui
