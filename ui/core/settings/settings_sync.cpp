/*
 * Binds the coordinator to the network and to local storage: its save callback becomes a PUT
 * through the client, its success and failure callbacks set the sync notice, and the acknowledged
 * signature is kept under keys::kSettingsAcked. startLoad starts a GET whose answer goes back to
 * the coordinator, which decides whether remoteSettingsReceived fires, and each save's answer goes
 * to saveAnswered. loadNumber_ and token_ let a late load answer be dropped after stop() or a
 * newer startLoad.
 */
#include "ui/core/settings/settings_sync.h"

#include "ui/core/base/storage_keys.h"
#include "ui/core/service/service_base_url.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace orvik::ui {

SettingsSync::SettingsSync(QNetworkAccessManager &network, Storage &localStorage, QString backendUrl,
                           IntervalTimerFactory timers, QObject *parent)
    : QObject(parent), network_(network), storage_(localStorage), client_(network, std::move(backendUrl)),
      coordinator_(
          SettingsSyncOperations{
              .putSettings = [this](const QString &token, const SyncedSettings &settings) { save(token, settings); },
              .onSaveSuccess = [this] { setNotice({}); },
              .onSaveFailure = [this] { setNotice(QString::fromUtf8(kSyncSaveFailedNotice)); },
              .loadAckedSignature = [this] { return storage_.getItem(keys::kSettingsAcked); },
              .storeAckedSignature =
                  [this](const QString &signature) { storage_.setItem(keys::kSettingsAcked, signature); },
          },
          std::move(timers))
{
}

SettingsSync::~SettingsSync() = default;

void SettingsSync::setBackendUrl(const QString &backendUrl)
{
    // The identical string changes nothing: the client, the token and any running load stay as
    // they are.
    if (backendUrl == client_.backendUrl())
        return;
    // The same service spelled differently keeps the session's sync.
    if (!sameServiceAddress(backendUrl, client_.backendUrl()))
        stop();
    // Replaced even when the service is the same, so later calls use the new spelling; requests
    // already running keep the copy they took.
    client_ = SettingsSyncClient(network_, backendUrl);
}

void SettingsSync::startLoad(const QString &sessionToken, const SyncedSettings &local)
{
    // Trimmed like the coordinator's own token, so the later comparison in load() matches the
    // token the coordinator holds.
    token_ = sessionToken.trimmed();
    coordinator_.startSessionLoad(token_, local);
    setNotice({});
    // The prefix increment gives this load a number no earlier load has, so an earlier one still
    // waiting finds number != loadNumber_ and drops its answer.
    load(++loadNumber_, token_);
}

QCoro::Task<> SettingsSync::load(std::uint64_t number, QString token)
{
    // The QPointer becomes null if this object is destroyed while the coroutine waits; it is
    // checked first after each co_await.
    QPointer<SettingsSync> self(this);
    // The client is copied: a base URL change while the load runs must not
    // pull it from under the request.
    SettingsSyncClient client = client_;
    const auto outcome = co_await client.getSettings(token);
    if (!self || number != loadNumber_ || token_.isEmpty() || token != token_)
        co_return;
    if (!outcome) {
        coordinator_.failSessionLoad(token);
        setNotice(QString::fromUtf8(kSyncLoadFailedNotice));
        co_return;
    }
    // False when the answer is stale or a change made before it arrived wins; the window then
    // keeps its values and the coordinator sends them instead.
    if (coordinator_.completeSessionLoad(token, *outcome))
        Q_EMIT remoteSettingsReceived(*outcome);
}

QCoro::Task<> SettingsSync::save(QString token, SyncedSettings settings)
{
    QPointer<SettingsSync> self(this);
    SettingsSyncClient client = client_;  // copied, as for a load
    const auto saved = co_await client.updateSettings(token, settings);
    if (!self)
        co_return;
    // No load number or token check here: the coordinator's in-flight entry carries its own
    // generation and token and ignores a stale answer.
    coordinator_.saveAnswered(saved.has_value());
}

void SettingsSync::settingsChanged(const QString &sessionToken, const SyncedSettings &local)
{
    coordinator_.settingsChanged(sessionToken, local);
}

void SettingsSync::flushPending()
{
    coordinator_.flushPending();
}

void SettingsSync::stop()
{
    // The same bump as in startLoad, so a load still waiting discards its answer.
    ++loadNumber_;
    token_.clear();
    coordinator_.stop();
    setNotice({});
}

void SettingsSync::setNotice(const QString &notice)
{
    if (notice == notice_)
        return;
    notice_ = notice;
    Q_EMIT noticeChanged(notice_);
}

}  // namespace orvik::ui
