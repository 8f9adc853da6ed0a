/*
 * Wraps another SettingsHost and forwards each override to it, except that recordingActive reports
 * a flag the test sets and useHistoryItem refuses while that flag is on. The constructor relays
 * the inner host's changed and languageChanged signals, so a view built on the wrapper refreshes
 * whenever the real controller does. setRecording emits changed itself so such views read
 * recordingActive again. The inner host is held by reference and must outlive the wrapper.
 */
#pragma once
// A settings host that is the main controller in every way but one: the
// test says whether a recording runs, without a microphone or a service.

#include "ui/features/settings_screens/settings_host.h"

namespace orvik::test {

class RecordingHost final : public ui::SettingsHost {
public:
    explicit RecordingHost(ui::SettingsHost &inner) : inner_(inner)
    {
        // Views built on the wrapper listen only to its signals; without this relay, an edit made
        // through the inner controller would not refresh them.
        connect(&inner_, &SettingsHost::changed, this, &SettingsHost::changed);
        connect(&inner_, &SettingsHost::languageChanged, this, &SettingsHost::languageChanged);
    }

    void setRecording(bool recording)
    {
        recording_ = recording;
        // Emitting is what makes a room read recordingActive again and lock or unlock its
        // controls; it fires even when the value is unchanged.
        Q_EMIT changed();
    }

    const ui::DesktopSettings &settings() const override { return inner_.settings(); }
    const ui::i18n::Translator &texts() const override { return inner_.texts(); }
    bridge::Bridge *bridge() const override { return inner_.bridge(); }
    QNetworkAccessManager &network() override { return inner_.network(); }
    ui::Storage &localStorage() override { return inner_.localStorage(); }
    ui::AccountSession &account() override { return inner_.account(); }
    ui::HistoryList &history() override { return inner_.history(); }
    ui::WindowAwareSettingsStore &windowAwareSettings() override { return inner_.windowAwareSettings(); }
    ui::MicrophoneSelector *microphones() override { return inner_.microphones(); }
    // The only query answered from the wrapper's own state rather than the inner host's.
    bool recordingActive() const override { return recording_; }
    bool hotkeyRegistered() const override { return inner_.hotkeyRegistered(); }
    bool hotkeyRegistrationFailed() const override { return inner_.hotkeyRegistrationFailed(); }
    ui::ServiceStatus serviceStatus() const override { return inner_.serviceStatus(); }
    const QJsonObject &integrationReport() const override { return inner_.integrationReport(); }
    void refreshIntegrationReport() override { inner_.refreshIntegrationReport(); }
    const QList<ui::LatencyRecord> &latencyRecords() const override { return inner_.latencyRecords(); }
    QString appVersion() const override { return inner_.appVersion(); }
    std::optional<QString> updateSettings(const std::function<void(ui::DesktopSettings &)> &edit) override
    {
        return inner_.updateSettings(edit);
    }
    std::optional<QString> setHotkey(const QString &hotkey) override { return inner_.setHotkey(hotkey); }
    void wordsChanged() override { inner_.wordsChanged(); }
    void resetAllSettings() override { inner_.resetAllSettings(); }
    void showDictation() override { inner_.showDictation(); }
    void openSettingsRoom(const QString &room) override { inner_.openSettingsRoom(room); }
    std::optional<QString> useHistoryItem(const ui::HistoryItem &item) override
    {
        // While the flag is on, the translated refusal is returned and the inner host never sees
        // the call; otherwise its answer passes through as it is.
        if (recording_)
            return inner_.texts().t(QStringLiteral("history.recording.finish_before_use"));
        return inner_.useHistoryItem(item);
    }
    bool copyText(const QString &text) override { return inner_.copyText(text); }

private:
    // Not owned: the host passed in must live at least as long as this wrapper.
    ui::SettingsHost &inner_;
    // Starts false, so until setRecording is called the wrapper reads as idle, whatever the inner
    // host would report.
    bool recording_ = false;
};

}  // namespace orvik::test
