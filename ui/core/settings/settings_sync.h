#pragma once
// The main window's side of settings synchronisation: loads the synced
// settings after each sign-in, sends later changes through the coordinator,
// keeps the acknowledged signature in local storage and tells the window
// which values to apply and which notice to show.

#include "ui/core/base/storage.h"
#include "ui/core/settings/settings_sync_client.h"
#include "ui/core/settings/settings_sync_coordinator.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QNetworkAccessManager;

namespace orvik::ui {

inline constexpr char kSyncLoadFailedNotice[] =
    "Couldn't load your synced settings — showing the ones saved on this device.";
inline constexpr char kSyncSaveFailedNotice[] = "Couldn't sync your settings — they're saved on this device.";

class SettingsSync : public QObject {
    Q_OBJECT
public:
    SettingsSync(QNetworkAccessManager &network, Storage &localStorage, QString backendUrl,
                 IntervalTimerFactory timers = makeQtIntervalTimer, QObject *parent = nullptr);
    ~SettingsSync() override;

    // A base URL naming another service ends the session's sync, like stop().
    void setBackendUrl(const QString &backendUrl);
    const QString &backendUrl() const { return client_.backendUrl(); }

    // After a sign-in, a confirmed device or a restored session: loads the
    // account's values; `local` are the values in force now.
    void startLoad(const QString &sessionToken, const SyncedSettings &local);
    // One of the six values changed while signed in.
    void settingsChanged(const QString &sessionToken, const SyncedSettings &local);
    // The window is being hidden or closed: send a waiting change now.
    void flushPending();
    // Sign-out, window closed, or the base URL or token edited by hand:
    // cancels the load, ends the session's sync and clears the notice.
    void stop();

    // The sync notice to show; empty when there is none.
    const QString &notice() const { return notice_; }
    const SettingsSyncCoordinator &coordinator() const { return coordinator_; }

Q_SIGNALS:
    // The service's values, to be applied to the live settings.
    void remoteSettingsReceived(const orvik::ui::SyncedSettings &settings);
    void noticeChanged(const QString &notice);

private:
    QCoro::Task<> load(std::uint64_t number, QString token);
    QCoro::Task<> save(QString token, SyncedSettings settings);
    void setNotice(const QString &notice);

    QNetworkAccessManager &network_;
    Storage &storage_;
    SettingsSyncClient client_;
    SettingsSyncCoordinator coordinator_;
    // Numbers the loads; only the latest one's answer counts, and only while
    // its token is still the session's.
    std::uint64_t loadNumber_ = 0;
    QString token_;
    QString notice_;
};

}  // namespace orvik::ui
