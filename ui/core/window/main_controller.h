#pragma once
// The main window's state and its orchestration: settings, the current
// transcript, the dictation engine and what it announces, delivery, the
// dictation hotkey, tray actions, readiness and notices. Widgets bind to it;
// it holds none itself.

#include "bridge/bridge.h"
#include "ui/core/account/account_session.h"
#include "ui/core/audio/microphone_selector.h"
#include "ui/core/base/clipboard_writer.h"
#include "ui/core/base/diagnostic_log.h"
#include "ui/core/base/storage.h"
#include "ui/core/card/dictation_card_state.h"
#include "ui/core/dictation/delivery.h"
#include "ui/core/dictation/dictation_engine.h"
#include "ui/core/dictation/dictation_services.h"
#include "ui/core/postprocess/text_snippets.h"
#include "ui/core/service/readiness_checker.h"
#include "ui/core/settings/settings.h"
#include "ui/core/settings/settings_sync.h"
#include "ui/core/window/copy_action.h"
#include "ui/features/consent/consent_state.h"
#include "ui/features/consent/crash_report_forwarder.h"
#include "ui/features/consent/reporting_client.h"
#include "ui/features/inbox/inbox_receiver.h"
#include "ui/features/rewrite/selection_rewrite.h"
#include "ui/features/settings_screens/settings_host.h"
#include "ui/features/updates/update_state.h"
#include "ui/i18n/translator.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace orvik::ui {

class MainController final : public SettingsHost, private DeliveryTarget {
    Q_OBJECT
public:
    static constexpr int kNoticeMs = 4500;
    // How long "From <device>" stays after a pushed dictation arrives.
    static constexpr int kInboxNoticeMs = 6000;
    static constexpr int kReadinessIntervalMs = 30'000;

    // `bridge` is null without a native layer. The stores outlive the
    // controller. Reports go to `reporting` (which outlives the controller)
    // when given, else to a client of the controller's own.
    MainController(bridge::Bridge *bridge, Storage &local, Storage &session, QObject *parent = nullptr,
                   ReportingClient *reporting = nullptr);
    // Unloading: releases capture, unregisters the hotkey, stops listening.
    ~MainController() override;

    // The start-up actions, in order; the session restore ends them.
    void startUp();
    bool startupFinished() const { return startupFinished_; }

    const DictationCardState &cardState() const { return card_; }
    const DesktopSettings &settings() const override { return settings_; }
    const i18n::Translator &texts() const override { return texts_; }
    const QStringList &diagnostics() const { return log_.lines(); }
    bool hotkeyRegistered() const override { return hotkeyRegistered_; }
    bool hotkeyRegistrationFailed() const override { return hotkeyFailed_; }
    bool recordingActive() const override { return recordingActive_; }
    ServiceStatus serviceStatus() const override;
    bool readinessKnown() const { return readiness_.state() != ReadinessState::Unknown; }
    // Whether the 30-second readiness check is running; it waits while recording.
    bool readinessPolling() const { return readinessTimer_.isActive(); }
    // "Dictating m:ss" while recording, "Writing…" while finishing, else empty.
    QString headerStatus() const;
    QNetworkAccessManager &network() override { return network_; }
    Storage &localStorage() override { return local_; }
    // The desktop integration report as last asked, with the hotkey entry
    // following the registration; empty until asked.
    const QJsonObject &integrationReport() const override { return integration_; }
    // Asks the native layer for the integration report again.
    void refreshIntegrationReport() override;
    const QList<LatencyRecord> &latencyRecords() const override { return latency_; }
    QString appVersion() const override;
    UpdateState *updates() override { return &updates_; }
    ConsentState *consent() override { return &consent_; }
    ReportingClient &reporting() { return *reporting_; }
    CrashReportForwarder &crashReports() { return crashReports_; }
    bridge::Bridge *bridge() const override { return bridge_; }

    AccountSession &account() override { return account_; }
    HistoryList &history() override { return history_; }
    InboxReceiver &inbox() { return inbox_; }
    SelectionRewrite &selectionRewrite() { return *selectionRewrite_; }
    WindowAwareSettingsStore &windowAwareSettings() override { return windowAware_; }
    MicrophoneSelector *microphones() override { return &microphones_; }
    SettingsSync &settingsSync() { return sync_; }
    // The window is hidden or closing: a waiting settings change goes now.
    void flushSettingsSync() { sync_.flushPending(); }

    // User and system requests.
    void toggleDictation();
    void handleHotkey(const QString &payload);
    void handleTrayAction(const QString &payload);
    void runErrorAction(ErrorAction action);
    void copyCurrent(CopyKind kind);
    void setInputLanguage(const QString &code);
    void setMode(const QString &mode);
    void dismissFirstRun();
    void checkReadiness();
    void setOnline(bool online);
    // The window gained focus: a failed hotkey registration is retried.
    void windowActivated();
    void registerDictationHotkey();
    void appendDiagnostic(const QString &line);
    // Where copies go; the system clipboard unless a test stands in for it.
    void setClipboardWriter(std::function<bool(const QString &)> writer) { clipboard_ = std::move(writer); }

    // Settings edits (the settings rooms).
    std::optional<QString> updateSettings(const std::function<void(DesktopSettings &)> &edit) override;
    std::optional<QString> setHotkey(const QString &hotkey) override;
    void wordsChanged() override;
    void resetAllSettings() override;
    void showDictation() override { Q_EMIT dictationViewRequested(); }
    void openSettingsRoom(const QString &room) override { Q_EMIT settingsRequested(room); }
    std::optional<QString> useHistoryItem(const HistoryItem &item) override;
    bool copyText(const QString &text) override { return clipboard_(text); }
    void openCompose() override { Q_EMIT composeRequested(); }
    // While Compose is open it has the microphone: the dictation hotkey and
    // the tray do not start a recording.
    void setComposeOpen(bool open) { composeOpen_ = open; }
    void useComposedText(const QString &text) override;

Q_SIGNALS:
    void historyRequested();
    void dictationViewRequested();
    // The window starts again from step one (a settings reset).
    void reloadRequested();
    void settingsRequested(const QString &room);  // "" for the room list
    void composeRequested();
    void startupCompleted();

private:
    // What the dictation engine announces.
    void connectEngine();
    void setStatus(const QString &text) override;
    void onNoResult();
    void onError(const QString &error, const QString &kind);
    void onPartial(const QString &text);
    // Brings back the dictation put aside when the recording started.
    void restorePreviousDictation();
    void onMicrophonePermission(const QString &state);
    void resetTranscriptForNewSession();
    void onRecordingStarted();
    void markRecordingStopped();
    void onRecordingEnded();
    void recordChunkTiming(const std::optional<QJsonObject> &receipt, const QString &provider);

    // DeliveryTarget
    QString postProcess(const QString &text) override;
    void commitDictation(const QString &text) override;
    void keepResultDetails(const DictationResult &result) override;
    bool writeClipboard(const QString &text) override;
    bool takeClipboardOnlyNotice() override { return !std::exchange(clipboardOnlyNoticeShown_, true); }
    void showError(const DictationError &error, std::function<void()> retry) override;

    void startDictation();
    void stopDictation();
    DictationStartContext startContext();
    DictationStopContext stopContext();
    QCoro::Task<> deliverResult(DictationResult result);
    QCoro::Task<> retryTranscription();
    // A native command whose failure changes nothing here.
    void runCommand(const QString &name, const QJsonObject &args);
    void setRecordingActive(bool active);
    void setIndicatorPhase(const QString &phase);
    void showNotice(const QString &text, int durationMs = kNoticeMs);
    // The input a warm-up or a check of the microphone opens.
    AudioInput probeInput();
    // Makes the text the current dictation and its live text, and clears
    // the error card.
    void makeCurrent(const QString &text, const QString &time, const QString &historyId);
    // A dictation pushed from another device becomes the current one.
    void deliverInboxPush(const InboxPush &push);
    void setTranscript(const QString &text, const QString &time, const QString &historyId);
    void saveLiveSettings();
    void applySyncedSettings(const SyncedSettings &synced);
    void finishStartup();
    // Starts the outside clients the record allows and deals with the crash
    // reports kept from earlier runs.
    void applyConsent(const ConsentRecord &record);
    void unregisterDictationHotkey();
    void setHotkeyEntry(bool available, const QString &status, const QString &reason);
    void refreshCard();
    // The first History page arrived: the current dictation is matched up
    // with it.
    void matchTranscriptToHistory();

    bridge::Bridge *bridge_;
    Storage &local_;
    Storage &session_;
    QNetworkAccessManager network_;
    DesktopSettings settings_;
    i18n::Translator texts_;
    QList<TextSnippet> snippets_;
    QStringList dictionaryTerms_;
    DictationCardState card_;
    DiagnosticLog log_;
    MicrophoneSelector microphones_;  // outlives the engine's streams, which follow it
    std::unique_ptr<DictationEngine> engine_;
    ReadinessChecker readiness_;
    AccountSession account_;
    SettingsSync sync_;
    HistoryList history_;
    InboxReceiver inbox_;
    WindowAwareSettingsStore windowAware_;
    std::unique_ptr<SelectionRewrite> selectionRewrite_;
    UpdateState updates_{bridge_, local_};
    ConsentState consent_{local_};
    std::unique_ptr<ReportingClient> ownReporting_;
    ReportingClient *reporting_;
    CrashReportForwarder crashReports_;
    QTimer readinessTimer_;
    bool pollReadiness_ = false;  // from start-up on
    QString notice_;              // shown for a while, unless the sync notice is set
    QTimer noticeTimer_;
    QTimer elapsedTimer_;
    QElapsedTimer recordingClock_;
    bool recordingActive_ = false;
    bool composeOpen_ = false;
    bool stopped_ = false;
    bool retrying_ = false;
    QString lastPhase_;
    struct Previous {
        QString text, time, historyId;
    };
    std::optional<Previous> previous_;
    std::function<void()> keptRetry_;
    std::function<bool(const QString &)> clipboard_ = writeClipboardText;
    bool hotkeyRegistered_ = false;
    std::uint64_t hotkeyRegistration_ = 0;  // only the latest registration's answer counts
    bool hotkeyFailed_ = false;
    std::optional<bridge::ListenerId> hotkeyListener_;
    QList<bridge::ListenerId> listeners_;
    bool startupFinished_ = false;
    bool clipboardOnlyNoticeShown_ = false;  // said once per run why pastes go to the clipboard
    QJsonObject integration_;
    QJsonObject hotkeyEntry_;  // what the last registration found
    QList<LatencyRecord> latency_;
};

}  // namespace orvik::ui
