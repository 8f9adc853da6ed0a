#pragma once
// Decides which synced settings to send to the service and whether to apply
// what it sends back. Changes are sent after a pause (one request for a burst
// of changes), at most one request is in flight, and a change made before
// the session's first load finished, or one that never reached the service,
// wins over the service's copy. Every session gets a generation; whatever
// belongs to an older one is ignored.

#include "ui/core/base/clock.h"
#include "ui/core/settings/synced_settings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvik::ui {

struct SettingsSyncOperations {
    // Sends the values; the owner hands the answer to saveAnswered().
    std::function<void(const QString &sessionToken, const SyncedSettings &settings)> putSettings;
    std::function<void()> onSaveSuccess;
    std::function<void()> onSaveFailure;
    // The signature the service is known to hold, kept across restarts.
    std::function<std::optional<QString>()> loadAckedSignature;
    std::function<void(const QString &signature)> storeAckedSignature;
};

class SettingsSyncCoordinator {
public:
    static constexpr int kDefaultDebounceMs = 800;

    explicit SettingsSyncCoordinator(SettingsSyncOperations operations,
                                     IntervalTimerFactory timers = makeQtIntervalTimer,
                                     int debounceMs = kDefaultDebounceMs);
    ~SettingsSyncCoordinator();

    SettingsSyncCoordinator(const SettingsSyncCoordinator &) = delete;
    SettingsSyncCoordinator &operator=(const SettingsSyncCoordinator &) = delete;

    // A session begins loading; `local` are the values in force now.
    void startSessionLoad(const QString &sessionToken, const SyncedSettings &local);
    // The load answered. True when the caller should apply `server` to the
    // live settings; false when the answer is stale or a local change wins.
    bool completeSessionLoad(const QString &sessionToken, const SyncedSettings &server);
    void failSessionLoad(const QString &sessionToken);
    // One of the six values changed locally.
    void settingsChanged(const QString &sessionToken, const SyncedSettings &local);
    // Sends a waiting change now instead of after the pause.
    void flushPending();
    // The service answered the save in flight: true once it holds the values.
    void saveAnswered(bool succeeded);
    // Ends the session: nothing more is sent, and a request in flight has no
    // effect when it answers.
    void stop();

    // For the main window's state and for tests.
    bool loaded() const { return loaded_; }
    bool savePending() const { return pendingSave_.has_value(); }
    bool saveInFlight() const { return inFlight_.has_value(); }
    const QString &ackedSignature() const { return ackedSignature_; }

private:
    struct Entry {
        std::uint64_t generation = 0;
        QString token;
        SyncedSettings settings;
        QString signature;
    };

    bool isCurrent(std::uint64_t generation, const QString &token) const;
    Entry entryFor(const SyncedSettings &settings) const;
    void queueSave(Entry entry);
    void restartTimer();
    void cancelTimer();
    void setAcked(const QString &signature);

    SettingsSyncOperations ops_;
    std::unique_ptr<IntervalTimer> timer_;
    int debounceMs_;
    bool timerRunning_ = false;

    std::uint64_t generation_ = 0;
    QString token_;
    bool loaded_ = false;
    QString ackedSignature_;
    std::optional<Entry> preLoadChange_;
    std::optional<Entry> pendingSave_;
    std::optional<Entry> inFlight_;  // at most one save at a time
};

}  // namespace orvik::ui
