#pragma once
// What the settings rooms and the History view need from the main window:
// the live settings and their setters, the account, History, the service's
// state, the capability report and the dictation's latency records. The main
// controller implements it; the features know nothing else of the window.

#include "bridge/bridge.h"
#include "ui/core/account/account_session.h"
#include "ui/core/base/storage.h"
#include "ui/core/settings/settings.h"
#include "ui/features/catalogue/window_aware_settings.h"
#include "ui/features/history/history_list.h"
#include "ui/i18n/translator.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>

#include <functional>
#include <optional>

namespace orvik::ui {

// One finished transcription or streamed chunk, for the latency panel.
struct LatencyRecord {
    QDateTime time;
    std::optional<double> audioInMemoryMs;
    std::optional<double> totalMs, sttMs, postPassMs;
    std::optional<double> endToEndMs;
    std::optional<double> networkMs;
    QString provider;  // "unknown" when none was named
};

enum class ServiceStatus { Unknown, Connected, Unreachable };

class ConsentState;
class MicrophoneSelector;
class UpdateState;

class SettingsHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual const DesktopSettings &settings() const = 0;
    virtual const i18n::Translator &texts() const = 0;
    // Null without a native layer.
    virtual bridge::Bridge *bridge() const = 0;
    virtual QNetworkAccessManager &network() = 0;
    virtual Storage &localStorage() = 0;
    virtual AccountSession &account() = 0;
    virtual HistoryList &history() = 0;
    // The app suggestion and selected-text rewrite switches and app rules:
    // one store, so that everyone listening hears every change.
    virtual WindowAwareSettingsStore &windowAwareSettings() = 0;

    virtual bool recordingActive() const = 0;
    virtual bool hotkeyRegistered() const = 0;
    // The last registration of the dictation hotkey was refused.
    virtual bool hotkeyRegistrationFailed() const = 0;
    virtual ServiceStatus serviceStatus() const = 0;
    // The desktop integration report as last asked; empty until asked.
    virtual const QJsonObject &integrationReport() const = 0;
    virtual void refreshIntegrationReport() = 0;
    // Newest last, at most 20.
    virtual const QList<LatencyRecord> &latencyRecords() const = 0;
    // The application's version, empty while unknown.
    virtual QString appVersion() const = 0;
    // The window's update checks and their last answer; null where the host
    // runs none.
    virtual UpdateState *updates() { return nullptr; }
    // When the reporting question is asked and what was answered; null
    // where the host asks none.
    virtual ConsentState *consent() { return nullptr; }
    // The microphone choice and the inputs it offers; null where the host
    // records nothing.
    virtual MicrophoneSelector *microphones() { return nullptr; }

    // Applies an edit to the live settings: validated, saved, synchronised,
    // and announced through changed(). An edit that fails validation
    // changes nothing and gives the error text.
    virtual std::optional<QString> updateSettings(const std::function<void(DesktopSettings &)> &edit) = 0;
    // Validates, normalises, saves and registers a new dictation hotkey;
    // gives the error text when it was refused.
    virtual std::optional<QString> setHotkey(const QString &hotkey) = 0;
    // The dictionary terms or snippets were edited in the local store.
    virtual void wordsChanged() = 0;
    // Forgets the settings record and the dictionary categories and starts
    // the window again from the defaults.
    virtual void resetAllSettings() = 0;
    // Leaves the settings for the dictation view.
    virtual void showDictation() = 0;
    // Opens a settings room by its id ("" for the room list).
    virtual void openSettingsRoom(const QString &room) = 0;
    // Makes a History item the current dictation. Refused, with the reason
    // as the result, while a recording runs.
    virtual std::optional<QString> useHistoryItem(const HistoryItem &item) = 0;
    // Writes the text to the clipboard; false when it could not be written.
    virtual bool copyText(const QString &text) = 0;
    // Opens Compose over the main window; nothing where there is no window.
    virtual void openCompose() {}
    // A composed message becomes the current dictation, timed now and with
    // no History item.
    virtual void useComposedText(const QString &) {}

Q_SIGNALS:
    // Anything a room shows may have changed.
    void changed();
    // The interface language changed: open views translate themselves again.
    void languageChanged();
};

}  // namespace orvik::ui
