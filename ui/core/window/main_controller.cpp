/*
 * Runs the main window's logic: owns the account session, settings sync, history, inbox, readiness
 * checks and the dictation engine, wires their signals to handlers and folds their state into
 * card_, which refreshCard completes and announces through changed. Construction loads settings,
 * transcript and words from storage; startUp then starts network tracking, readiness polling,
 * consent and the hotkey, and restores the session. A dictation runs from start through engine
 * signals and delivery to commit, and previous_ keeps the earlier transcript so a failed recording
 * can put it back. Settings changes go through saveLiveSettings, which sends changed synced values
 * for a signed-in account.
 */
#include "ui/core/window/main_controller.h"

#include "ui/core/account/account_usage.h"
#include "ui/core/audio/microphone.h"
#include "ui/core/base/clipboard_writer.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/dictation/dictation_services.h"
#include "ui/core/dictation/status_classification.h"
#include "ui/core/postprocess/post_processing.h"
#include "ui/core/service/bridge_call.h"
#include "ui/core/service/error_text.h"
#include "ui/core/service/readiness.h"
#include "ui/features/consent/unhandled_errors.h"
#include "ui/features/dictionary/custom_dictionary.h"
#include "ui/features/rewrite/rewrite_client.h"
#include "ui/features/settings_screens/latency_summary.h"
#include "ui/i18n/locale.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonValue>
#include <QNetworkInformation>
#include <QPointer>

namespace orvik::ui {
namespace {

// Copies only the fields the card's earlier list shows, keeping the history's order.
QList<EarlierItem> earlierItemsOf(const QList<HistoryItem> &items)
{
    QList<EarlierItem> earlier;
    earlier.reserve(items.size());
    for (const HistoryItem &item : items)
        earlier.append({item.id, item.text, item.language, item.mode, item.createdAt});
    return earlier;
}

// Service and readiness failures are kept in English: the card sorts them by
// their words and shows them in the interface language (shownMessage).
i18n::Translator englishTexts()
{
    return i18n::Translator(QStringLiteral("en"));
}

QString nowIso()
{
    // UTC with milliseconds, the form stored as a transcript's time.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

}  // namespace

// With no reporting client passed in, one is created and owned through ownReporting_; reporting_
// always points at whichever client is in use, and crash reports go through it.
MainController::MainController(bridge::Bridge *bridge, Storage &local, Storage &session, QObject *parent,
                               ReportingClient *reporting)
    : SettingsHost(parent), bridge_(bridge), local_(local), session_(session), settings_(loadSettings(local)),
      texts_(i18n::resolveLocale(settings_.uiLanguage, i18n::systemLanguageTag())),
      readiness_(network_, englishTexts()), account_(network_, bridge_, settings_.backendUrl),
      sync_(network_, local_, settings_.backendUrl), history_(network_, settings_.backendUrl),
      inbox_(network_, settings_.backendUrl), windowAware_(&local_),
      ownReporting_(reporting ? nullptr : std::make_unique<ReportingClient>(network_, local_, appVersion())),
      reporting_(reporting ? reporting : ownReporting_.get()), crashReports_(bridge_, *reporting_)
{
    // The old first-run mark becomes the new flag.
    if (local_.getItem(keys::kFirstRunSeenLegacy) == QStringLiteral("1")) {
        // Removing the old key afterwards means the migration runs only once.
        local_.setItem(keys::kFirstRunDismissed, QStringLiteral("1"));
        local_.removeItem(keys::kFirstRunSeenLegacy);
    }
    card_.firstRunDismissed = local_.getItem(keys::kFirstRunDismissed) == QStringLiteral("1");
    // The last transcript and its time come from session storage, so a window rebuilt in the same
    // run shows them again.
    card_.transcript = session_.getItem(keys::kLastTranscript).value_or(QString());
    card_.transcriptTime = session_.getItem(keys::kLastTranscriptTime).value_or(QString());
    dictionaryTerms_ = loadTerms(local_);
    snippets_ = loadSnippets(local_);

    // The selector needs the saved choice before the engine's audio input is made with it.
    microphones_.setChoice(settings_.microphoneId, settings_.microphoneName);
    AudioInput input = AudioInput::fromEnvironment();
    input.microphones = &microphones_;
    // The engine gets English texts, like readiness, and writes to the clipboard through
    // clipboard_.
    engine_ = std::make_unique<DictationEngine>(dictationServices(
        bridge_, network_, [] { return englishTexts(); }, [this](const QString &text) { return clipboard_(text); },
        std::move(input)));
    connectEngine();
    // Queued: a recording that starts without its microphone announces it
    // while starting, and the start clears the card's notice.
    connect(
        &microphones_, &MicrophoneSelector::fellBack, this,
        [this](const QString &name) {
            appendDiagnostic(QStringLiteral("chosen microphone missing, recording from the system default"));
            showNotice(i18n::fillTemplate(texts_.t(QStringLiteral("microphone.fallback_notice")),
                                          QStringLiteral("{name}"), texts_.embedded(name)));
        },
        Qt::QueuedConnection);
    connect(&microphones_, &MicrophoneSelector::returned, this,
            [this] { appendDiagnostic(QStringLiteral("chosen microphone back, recording from it again")); });

    // One timer serves every notice: a new notice restarts it, and its timeout clears whatever
    // notice is shown.
    noticeTimer_.setSingleShot(true);
    connect(&noticeTimer_, &QTimer::timeout, this, [this] {
        notice_.clear();
        refreshCard();
    });
    readinessTimer_.setInterval(kReadinessIntervalMs);
    connect(&readinessTimer_, &QTimer::timeout, this, &MainController::checkReadiness);
    connect(&readiness_, &ReadinessChecker::stateChanged, this, [this](ReadinessState state) {
        // Each answer from the service is a chance to confirm a saved session
        // that could not be checked at start-up.
        if (state != ReadinessState::Unknown && account_.savedSessionUnchecked() && !account_.busy())
            account_.restore();
        refreshCard();
    });
    connect(&account_, &AccountSession::changed, this, &MainController::refreshCard);
    connect(&account_, &AccountSession::usageChanged, this, &MainController::refreshCard);
    connect(&account_, &AccountSession::logged, this, &MainController::appendDiagnostic);
    connect(&account_, &AccountSession::restoreFinished, this, &MainController::finishStartup);
    // Each new session loads the service's settings against the local synced values and refreshes
    // the history with the new token.
    connect(&account_, &AccountSession::sessionEstablished, this, [this](const QString &token) {
        sync_.startLoad(token, syncedSettingsOf(settings_));
        history_.setSession(token);
        history_.refresh();
    });
    // Ending a session stops the sync and takes the token away from the history list.
    connect(&account_, &AccountSession::sessionEnded, this, [this] {
        sync_.stop();
        history_.setSession(QString());
    });
    // Every client follows a change of backend URL together, so none of them keeps talking to the
    // old one.
    connect(&account_, &AccountSession::backendUrlChanged, this, [this](const QString &url) {
        readiness_.setBaseUrl(url);
        sync_.setBackendUrl(url);
        history_.setBackendUrl(url);
        inbox_.setBackendUrl(url);
    });
    connect(&account_, &AccountSession::sessionTokenChanged, &inbox_, &InboxReceiver::setSession);
    // A keychain failure is reported twice over: as a breadcrumb and then as an exception carrying
    // its source.
    connect(&account_, &AccountSession::keychainFailureReported, this, [this](const KeychainFailure &failure) {
        reporting_->addBreadcrumb(failure.category, failure.breadcrumb);
        reporting_->captureException(QStringLiteral("Error"), failure.error,
                                     {{QStringLiteral("source"), failure.source}});
    });
    connect(&consent_, &ConsentState::recordChanged, this, &MainController::applyConsent);
    setUnhandledErrorReporter(reporting_);
    connect(&inbox_, &InboxReceiver::delivered, this, &MainController::deliverInboxPush);
    // The rewrite asks for the token, the output language and a client each time it needs them, so
    // later sign-ins and URL changes reach it.
    selectionRewrite_ = std::make_unique<SelectionRewrite>(SelectionRewriteServices{
        .bridge = bridge_,
        .settings = &windowAware_,
        .sessionToken = [this] { return account_.sessionToken(); },
        .outputLanguage = [this] { return settings_.outputLanguage; },
        .rewriteClient =
            [this] { return std::make_shared<const RewriteClient>(network_, account_.backendUrl(), englishTexts()); },
    });
    connect(selectionRewrite_.get(), &SelectionRewrite::diagnostic, this, &MainController::appendDiagnostic);
    // History changes update only the earlier list and emit changed without a full refreshCard.
    connect(&history_, &HistoryList::changed, this, [this] {
        card_.historyItems = earlierItemsOf(history_.items());
        Q_EMIT changed();
    });
    connect(&history_, &HistoryList::refreshed, this, &MainController::matchTranscriptToHistory);
    connect(&sync_, &SettingsSync::remoteSettingsReceived, this, &MainController::applySyncedSettings);
    connect(&sync_, &SettingsSync::noticeChanged, this, &MainController::refreshCard);
    // A one-second tick lets the header's elapsed time advance while recording.
    elapsedTimer_.setInterval(1000);
    connect(&elapsedTimer_, &QTimer::timeout, this, [this] { Q_EMIT changed(); });
    refreshCard();
}

MainController::~MainController()
{
    // Pending settings are flushed before the sync is stopped; in the other order the sync would
    // already be stopped while changes were still pending.
    sync_.flushPending();
    sync_.stop();
    engine_->stopAllCapture();
    if (bridge_) {
        // Listeners and the hotkey are registered only when there is a bridge, so only then are
        // they removed.
        for (const bridge::ListenerId id : std::as_const(listeners_))
            bridge_->unlisten(id);
        unregisterDictationHotkey();
    }
}

void MainController::startUp()
{
    // The platform's view of the network decides the offline card.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation *network = QNetworkInformation::instance();
        // Only Disconnected counts as offline; an unknown reachability counts as online.
        const auto follow = [this](QNetworkInformation::Reachability reachability) {
            setOnline(reachability != QNetworkInformation::Reachability::Disconnected);
        };
        // The current reachability is applied at once, and each later change follows through the
        // signal.
        follow(network->reachability());
        connect(network, &QNetworkInformation::reachabilityChanged, this, follow);
    }
    readiness_.setBaseUrl(settings_.backendUrl);
    // pollReadiness_ lets setRecordingActive resume polling after a recording, once startUp has
    // begun it.
    pollReadiness_ = true;
    readinessTimer_.start();
    if (consent_.decided())
        applyConsent(consent_.record());
    saveLiveSettings();
    refreshIntegrationReport();
    if (bridge_) {
        // Warm up the microphone so that the first dictation starts quickly.
        if (auto warm = audioInputOpener(probeInput())(); warm)
            (*warm)->stopTracks();
        updates_.start();
        registerDictationHotkey();
        selectionRewrite_->registerHotkey();
        listeners_.append(bridge_->listen(QStringLiteral("orvik:tray-action"),
                                          [this](const QJsonValue &payload) { handleTrayAction(payload.toString()); }));
    }
    appendDiagnostic(QStringLiteral("main window started"));
    // Session restore comes last; its restoreFinished signal calls finishStartup.
    account_.restore();
}

void MainController::applyConsent(const ConsentRecord &record)
{
    // Withdrawn or never given, nothing is allowed.
    const bool decided = record.decidedAt.has_value();
    reporting_->startReporting(decided && record.usageAnalyticsOptedIn, decided && record.crashReportsOptedIn);
    crashReports_.forward(record);
    // How often the app is opened: once per run, the first time analytics
    // is allowed in it (a rebuilt window is the same run).
    if (reporting_->analytics() && !session_.getItem(keys::kAppOpenedTracked)) {
        session_.setItem(keys::kAppOpenedTracked, QStringLiteral("1"));
        reporting_->track(QStringLiteral("app_opened"));
    }
}

void MainController::finishStartup()
{
    // std::exchange lets startupCompleted fire only once, however often a restore finishes.
    if (std::exchange(startupFinished_, true))
        return;
    Q_EMIT startupCompleted();
    Q_EMIT changed();
}

QString MainController::headerStatus() const
{
    if (recordingActive_ && !stopped_) {
        // Minutes and zero-padded seconds: 75 seconds show as 1:15.
        const qint64 seconds = recordingClock_.isValid() ? recordingClock_.elapsed() / 1000 : 0;
        return texts_.t(QStringLiteral("app.header.dictating"), QStringLiteral("Dictating {value}"))
            .replace(QStringLiteral("{value}"),
                     QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')));
    }
    // After the stop, and during a retry, the header says it is writing; otherwise it is empty.
    if (recordingActive_ || retrying_)
        return texts_.t(QStringLiteral("app.header.writing"), QStringLiteral("Writing…"));
    return {};
}

// ---- requests ---------------------------------------------------------

void MainController::toggleDictation()
{
    if (recordingActive_)
        stopDictation();
    else
        startDictation();
}

void MainController::handleHotkey(const QString &payload)
{
    // hotkeyAction picks the action from the chosen behaviour, the payload, whether recording is
    // on and whether a start is still in flight.
    switch (hotkeyAction(settings_.hotkeyBehavior, payload, recordingActive_, engine_->isStartInFlight())) {
    case HotkeyAction::Start: startDictation(); break;
    case HotkeyAction::Stop: stopDictation(); break;
    case HotkeyAction::ArmPendingHoldStop: engine_->armPendingHoldStop(); break;
    case HotkeyAction::None: break;
    }
}

void MainController::handleTrayAction(const QString &payload)
{
    // A start is the hold hotkey's press, a stop its release and a toggle
    // the toggle hotkey's press, whatever behaviour the user chose: a
    // request from a script or shortcut says what it wants on its own.
    const auto asHotkey = [this](QLatin1StringView behavior, QLatin1StringView press) {
        switch (hotkeyAction(behavior, press, recordingActive_, engine_->isStartInFlight())) {
        case HotkeyAction::Start: startDictation(); break;
        case HotkeyAction::Stop: stopDictation(); break;
        case HotkeyAction::ArmPendingHoldStop: engine_->armPendingHoldStop(); break;
        case HotkeyAction::None: break;
        }
    };
    if (payload == QLatin1StringView("start-recording")) {
        asHotkey(QLatin1StringView("hold"), QLatin1StringView("pressed"));
    } else if (payload == QLatin1StringView("stop-recording")) {
        asHotkey(QLatin1StringView("hold"), QLatin1StringView("released"));
    } else if (payload == QLatin1StringView("toggle-recording")) {
        asHotkey(QLatin1StringView("toggle"), QLatin1StringView("pressed"));
    } else if (payload == QLatin1StringView("view-history")) {
        Q_EMIT historyRequested();
    } else if (payload == QLatin1StringView("view-settings")) {
        Q_EMIT settingsRequested(QString());
    }
}

void MainController::startDictation()
{
    // While composeOpen_ is set, any start request, whether from hotkey, tray or card, is ignored.
    if (composeOpen_)
        return;
    engine_->start(startContext());
}

void MainController::stopDictation()
{
    engine_->stop(stopContext());
}

DictationStartContext MainController::startContext()
{
    // A copy of the settings carries the current session token, leaving settings_ itself
    // unchanged.
    DesktopSettings live = settings_;
    live.authToken = account_.sessionToken();
    DictationStartContext context = dictationStartContext(live, dictionaryTerms_);
    // The gate runs when the engine calls it, so it sees sign-in, readiness and tokens as they are
    // at that moment.
    context.readinessGate = [this]() {
        return blockingText({.signedIn = account_.user().has_value(),
                             .backendUrl = settings_.backendUrl,
                             .readiness = readiness_.state(),
                             .sessionToken = account_.sessionToken(),
                             .verifiedToken = account_.verifiedToken()});
    };
    return context;
}

DictationStopContext MainController::stopContext()
{
    // Each stop builds a rewrite client from the current backend URL, and the translation gets the
    // current session token.
    auto rewrites = std::make_shared<const RewriteClient>(network_, settings_.backendUrl, englishTexts());
    return dictationStopContext(settings_, translateThrough(std::move(rewrites), account_.sessionToken()));
}

QCoro::Task<> MainController::deliverResult(DictationResult result)
{
    // The controller may be destroyed while delivery is awaited; the QPointer turns that into an
    // early return instead of a use of freed members.
    QPointer<MainController> self(this);
    const DeliveryContext context{.bridge = bridge_,
                                  .pasteBehavior = settings_.pasteBehavior,
                                  .localStorage = &local_,
                                  .platform = currentHostPlatform()};
    co_await deliver(std::move(result), context, *this, this);
    if (!self)
        co_return;
    refreshCard();
}

QCoro::Task<> MainController::retryTranscription()
{
    QPointer<MainController> self(this);
    // retrying_ keeps the card in its processing state until the retry has finished.
    retrying_ = true;
    co_await engine_->retryLastCapture();
    if (!self)
        co_return;
    retrying_ = false;
    refreshCard();
}

void MainController::runErrorAction(ErrorAction action)
{
    switch (action) {
    case ErrorAction::CheckReadinessAgain:
        card_.error.reset();
        checkReadiness();
        break;
    case ErrorAction::DictateAgain:
        card_.error.reset();
        startDictation();
        break;
    case ErrorAction::RetryTranscription:
        // With no capture kept, the card shows the lost-audio error instead of retrying.
        if (!engine_->canRetryLastCapture()) {
            card_.error = retryAudioLostError();
            break;
        }
        card_.error.reset();
        // The error is cleared first and the retry runs detached, so the card refresh below
        // already shows processing.
        runDetached(retryTranscription());
        break;
    case ErrorAction::RetryMicrophone:
        // Opening a probe input tests the microphone: on success its tracks are stopped at once,
        // and on failure the error goes through onError as a microphone error.
        if (auto probe = audioInputOpener(probeInput())(); probe) {
            (*probe)->stopTracks();
            card_.error.reset();
        } else {
            onError(probe.error(), QStringLiteral("microphone"));
        }
        break;
    case ErrorAction::RetryKeptAction:
        card_.error.reset();
        // The kept action is emptied before it runs, so a retry that fails again can store a new
        // one.
        if (auto retry = std::exchange(keptRetry_, {}))
            retry();
        break;
    case ErrorAction::OpenSettings: Q_EMIT settingsRequested(QString()); break;
    }
    refreshCard();
}

void MainController::copyCurrent(CopyKind kind)
{
    const auto outcome = copyTranscript(
        card_.transcript, kind, [this](const QString &text) { return writeClipboard(text); }, texts_);
    // An empty transcript writes nothing and leaves the card as it is.
    if (!outcome)
        return;
    card_.error.reset();
    if (outcome->notice)
        showNotice(*outcome->notice);
    if (outcome->error) {
        card_.error = outcome->error;
        // The clipboard card's action repeats the same kind of copy.
        keptRetry_ = [this, kind] { copyCurrent(kind); };
    }
    refreshCard();
}

void MainController::setInputLanguage(const QString &code)
{
    settings_.inputLanguage = code;
    saveLiveSettings();
}

void MainController::setMode(const QString &mode)
{
    settings_.mode = mode;
    saveLiveSettings();
}

void MainController::dismissFirstRun()
{
    card_.firstRunDismissed = true;
    local_.setItem(keys::kFirstRunDismissed, QStringLiteral("1"));
    refreshCard();
}

void MainController::checkReadiness()
{
    readiness_.check();
}

void MainController::setOnline(bool online)
{
    // back is true only on a change from offline to online, not on every online report.
    const bool back = online && card_.offline;
    card_.offline = !online;
    refreshCard();
    // Back online: the service may be reachable again, and with it a saved
    // session that could not be checked; the inbox need not sit out its wait.
    if (back) {
        checkReadiness();
        inbox_.reconnectNow();
    }
}

void MainController::windowActivated()
{
    // A failed hotkey registration is tried again each time the window becomes active.
    if (hotkeyFailed_)
        registerDictationHotkey();
}

// ---- hotkey -------------------------------------------------------------

QString MainController::appVersion() const
{
    // The shell knows the version of the build it is; without one the
    // process's own setting is all there is.
    if (bridge_)
        return bridge_->applicationVersion();
    return QCoreApplication::applicationVersion();
}

void MainController::refreshIntegrationReport()
{
    if (!bridge_)
        return;
    const QString hotkey = settings_.hotkey;
    // The hotkey is captured so that a reply for an older hotkey, arriving after a change, is
    // dropped.
    invoke(*bridge_, QStringLiteral("get_desktop_integration_state"), {{QStringLiteral("configuredHotkey"), hotkey}},
           this, [this, hotkey](bridge::Result result) {
               if (hotkey != settings_.hotkey)
                   return;
               // Without an answer the report only carries the hotkey.
               integration_ = result && result->isObject() ? result->toObject()
                                                           : QJsonObject{{QStringLiteral("configuredHotkey"), hotkey}};
               // The registration entry is laid over the shell's answer, because the answer does
               // not carry it.
               if (!hotkeyEntry_.isEmpty())
                   integration_.insert(QStringLiteral("globalHotkey"), hotkeyEntry_);
               Q_EMIT changed();
           });
}

void MainController::setHotkeyEntry(bool available, const QString &status, const QString &reason)
{
    // The entry is kept apart from integration_ so that a later report can be given it again.
    hotkeyEntry_ = QJsonObject{{QStringLiteral("available"), available},
                               {QStringLiteral("status"), status},
                               {QStringLiteral("reason"), reason}};
    integration_.insert(QStringLiteral("globalHotkey"), hotkeyEntry_);
}

void MainController::registerDictationHotkey()
{
    if (!bridge_)
        return;
    // Any earlier registration and its listener are removed before a new one starts.
    unregisterDictationHotkey();
    hotkeyRegistered_ = false;
    hotkeyFailed_ = false;
    const QString accelerator = settings_.hotkey.trimmed();
    if (accelerator.isEmpty()) {
        hotkeyFailed_ = true;
        appendDiagnostic(QStringLiteral("hotkey registration failed: hotkey is empty"));
        refreshCard();
        return;
    }
    // Each registration gets a number and replies to older ones are ignored: after two quick
    // hotkey changes, the reply to the first is stale.
    const std::uint64_t number = ++hotkeyRegistration_;
    invoke(*bridge_, QStringLiteral("register_global_hotkey"), {{QStringLiteral("accelerator"), accelerator}}, this,
           [this, number](bridge::Result result) {
               if (number != hotkeyRegistration_)
                   return;  // a newer registration has started
               if (!result) {
                   hotkeyFailed_ = true;
                   appendDiagnostic(QStringLiteral("hotkey registration failed: ") + result.error());
                   setHotkeyEntry(false, QStringLiteral("not_configured"),
                                  i18n::fillTemplate(i18n::englishText(QStringLiteral(
                                                         "settings.capabilities.reason.registration_failed")),
                                                     QStringLiteral("{detail}"), result.error()));
               } else {
                   hotkeyRegistered_ = true;
                   setHotkeyEntry(true, QStringLiteral("available"),
                                  i18n::englishText(QStringLiteral("settings.capabilities.reason.hotkey_registered")));
                   // The listener is made only after registration succeeds;
                   // unregisterDictationHotkey removes it.
                   hotkeyListener_ = bridge_->listen(QStringLiteral("orvik:hotkey"), [this](const QJsonValue &payload) {
                       handleHotkey(payload.toString());
                   });
               }
               refreshCard();
           });
}

void MainController::unregisterDictationHotkey()
{
    if (!bridge_)
        return;
    if (hotkeyListener_)
        bridge_->unlisten(*std::exchange(hotkeyListener_, std::nullopt));
    invokeAndForget(*bridge_, QStringLiteral("unregister_global_hotkey"));
}

// ---- what the engine announces ---------------------------------------------

void MainController::connectEngine()
{
    DictationEngine *engine = engine_.get();
    connect(engine, &DictationEngine::statusChanged, this, &MainController::setStatus);
    connect(engine, &DictationEngine::diagnostic, this, &MainController::appendDiagnostic);
    connect(engine, &DictationEngine::microphonePermission, this, &MainController::onMicrophonePermission);
    connect(engine, &DictationEngine::transcriptReset, this, &MainController::resetTranscriptForNewSession);
    connect(engine, &DictationEngine::recordingStarted, this, &MainController::onRecordingStarted);
    connect(engine, &DictationEngine::partialText, this, &MainController::onPartial);
    connect(engine, &DictationEngine::stopRequested, this, &MainController::stopDictation);
    connect(engine, &DictationEngine::recordingStopped, this, &MainController::markRecordingStopped);
    connect(engine, &DictationEngine::chunkTranscribed, this, &MainController::recordChunkTiming);
    // Delivery is a coroutine, started detached for each result.
    connect(engine, &DictationEngine::resultReady, this,
            [this](const DictationResult &result) { runDetached(deliverResult(result)); });
    connect(engine, &DictationEngine::noResult, this, &MainController::onNoResult);
    connect(engine, &DictationEngine::failed, this, &MainController::onError);
    connect(engine, &DictationEngine::recordingEnded, this, &MainController::onRecordingEnded);
}

void MainController::runCommand(const QString &name, const QJsonObject &args)
{
    // Without a bridge, tray and indicator commands are dropped.
    if (bridge_)
        invokeAndForget(*bridge_, name, args);
}

void MainController::appendDiagnostic(const QString &line)
{
    log_.append(line);
}

void MainController::setStatus(const QString &text)
{
    appendDiagnostic(QStringLiteral("status: ") + text);
    // classifyStatus turns some status texts into a notice or an error card; all others only reach
    // the log.
    const StatusOutcome outcome = classifyStatus(text, texts_);
    if (outcome.kind == StatusOutcome::Kind::Notice) {
        showNotice(outcome.notice);
    } else if (outcome.kind == StatusOutcome::Kind::ErrorCard) {
        // A recording that gave nothing keeps the dictation shown before it.
        restorePreviousDictation();
        // An error card raised from a status has no retry action, so any kept one is dropped.
        keptRetry_ = {};
        card_.error = outcome.error;
    }
    refreshCard();
}

void MainController::onNoResult()
{
    setIndicatorPhase(QStringLiteral("hidden"));
    refreshCard();
}

void MainController::onError(const QString &error, const QString &kind)
{
    setIndicatorPhase(QStringLiteral("hidden"));
    appendDiagnostic(QStringLiteral("%1 error: %2").arg(kind, error));
    restorePreviousDictation();
    const bool microphone = kind == QLatin1StringView("microphone");
    // Microphone errors are named from their message; transcription errors are then reworded for
    // dictation.
    QString reason = errorText({.name = microphone ? microphoneErrorName(error) : QString(), .message = error},
                               microphone ? ErrorKind::Microphone : ErrorKind::Transcription);
    if (!microphone)
        reason = rewordForDictation(reason);
    card_.error = DictationError{.variant = microphone ? ErrorVariant::Microphone : ErrorVariant::Transcription,
                                 .reason = reason,
                                 .canRetry = !microphone && engine_->canRetryLastCapture()};
    refreshCard();
}

void MainController::restorePreviousDictation()
{
    // previous_ is consumed, so the earlier transcript is restored at most once.
    if (const auto previous = std::exchange(previous_, std::nullopt))
        setTranscript(previous->text, previous->time, previous->historyId);
    card_.liveSettled.clear();
    card_.livePartial.clear();
}

void MainController::onPartial(const QString &text)
{
    const QString before = card_.liveSettled + card_.livePartial;
    // When the new text extends the shown text, the shown part becomes settled and only the rest
    // is partial. Shown "Hello" and new "Hello world" give settled "Hello" and partial "world",
    // with the leading space dropped.
    if (!before.isEmpty() && text.startsWith(before)) {
        card_.liveSettled = before;
        QString rest = text.mid(before.size());
        while (rest.startsWith(u' '))
            rest.remove(0, 1);
        card_.livePartial = rest;
    } else {
        card_.liveSettled.clear();
        card_.livePartial = text;
    }
    // The partial text stands as the transcript for now, keeping the old time and no history id.
    setTranscript(text, card_.transcriptTime, QString());
    refreshCard();
}

void MainController::onMicrophonePermission(const QString &state)
{
    appendDiagnostic(QStringLiteral("microphone permission: ") + state);
}

void MainController::resetTranscriptForNewSession()
{
    // The transcript shown before this recording is kept so that a failed recording can restore
    // it.
    previous_ = Previous{card_.transcript, card_.transcriptTime, card_.transcriptHistoryId};
    card_.firstWarning.clear();
    card_.error.reset();
    notice_.clear();
    card_.liveSettled.clear();
    card_.livePartial.clear();
    setTranscript(QString(), QString(), QString());
    refreshCard();
}

void MainController::onRecordingStarted()
{
    card_.error.reset();
    notice_.clear();
    recordingClock_.start();
    // stopped_ tells recording apart from processing while recordingActive_ is still true.
    stopped_ = false;
    elapsedTimer_.start();
    setRecordingActive(true);
}

void MainController::markRecordingStopped()
{
    // The tick is stopped only once, even if recordingStopped arrives again.
    if (!stopped_) {
        stopped_ = true;
        elapsedTimer_.stop();
    }
    setIndicatorPhase(QStringLiteral("processing"));
    // The tray stops showing recording as soon as capture stops, before any result arrives.
    runCommand(QStringLiteral("orvik_set_tray_recording"), {{QStringLiteral("recording"), false}});
    refreshCard();
}

void MainController::onRecordingEnded()
{
    elapsedTimer_.stop();
    setRecordingActive(false);
}

void MainController::recordChunkTiming(const std::optional<QJsonObject> &receipt, const QString &provider)
{
    if (receipt) {
        card_.privacyReceipt = receipt;
        keepLatencyRecord(
            latency_, latencyRecordOf(QDateTime::currentDateTime(), *receipt, std::nullopt, std::nullopt, provider));
        Q_EMIT changed();
    }
    appendDiagnostic(QStringLiteral("chunk transcribed by ") + provider);
}

void MainController::setRecordingActive(bool active)
{
    // Repeated calls with the same state do nothing, so the tray, the clients and the polling are
    // touched once per change.
    if (recordingActive_ == active)
        return;
    recordingActive_ = active;
    account_.setRecording(active);
    inbox_.setRecording(active);
    // No readiness polls while the user speaks; they resume afterwards.
    if (active)
        readinessTimer_.stop();
    else if (pollReadiness_)
        readinessTimer_.start();
    runCommand(QStringLiteral("orvik_set_tray_recording"), {{QStringLiteral("recording"), active}});
    if (active)
        setIndicatorPhase(QStringLiteral("recording"));
    else if (lastPhase_ == QLatin1StringView("recording"))
        setIndicatorPhase(QStringLiteral("hidden"));
    refreshCard();
}

void MainController::setIndicatorPhase(const QString &phase)
{
    lastPhase_ = phase;
    runCommand(QStringLiteral("orvik_set_recording_indicator_phase"), {{QStringLiteral("phase"), phase}});
}

// ---- delivery -------------------------------------------------------------

QString MainController::postProcess(const QString &text)
{
    const PostProcessed processed =
        ui::postProcess(text, settings_.voiceCommandsEnabled, settings_.inputLanguage, snippets_);
    if (processed.newInputLanguage) {
        settings_.inputLanguage = *processed.newInputLanguage;
        saveLiveSettings();
    }
    return processed.text;
}

void MainController::commitDictation(const QString &text)
{
    previous_.reset();  // nothing to restore once a dictation has landed
    setTranscript(text, nowIso(), QString());
    // Which mode is used, never what was said.
    reporting_->track(QStringLiteral("dictation_completed"), {{QStringLiteral("mode"), settings_.mode}});
    card_.liveSettled.clear();
    // The landed text is shown as the live partial text, with nothing settled.
    card_.livePartial = text;
    card_.error.reset();
    setIndicatorPhase(QStringLiteral("done"));
    refreshCard();
}

void MainController::keepResultDetails(const DictationResult &result)
{
    // Only the first warning is kept; with no warnings it is an empty string.
    card_.firstWarning = result.warnings.value(0);
    card_.privacyReceipt = result.privacyReceipt;
    if (result.endToEndMs)
        appendDiagnostic(QStringLiteral("delivered %1 ms after the stop").arg(*result.endToEndMs));
    if (result.privacyReceipt) {
        const std::optional<double> endToEnd =
            result.endToEndMs ? std::optional<double>(static_cast<double>(*result.endToEndMs)) : std::nullopt;
        keepLatencyRecord(latency_,
                          latencyRecordOf(QDateTime::currentDateTime(), *result.privacyReceipt, result.stageTimings,
                                          endToEnd, result.provider.value_or(QString())));
    }
}

bool MainController::writeClipboard(const QString &text)
{
    return clipboard_(text);
}

void MainController::showError(const DictationError &error, std::function<void()> retry)
{
    card_.error = error;
    keptRetry_ = std::move(retry);
    refreshCard();
}

// ---- state ----------------------------------------------------------------

void MainController::showNotice(const QString &text, int durationMs)
{
    notice_ = text;
    // A new notice restarts the timer with its own duration, replacing any earlier notice.
    noticeTimer_.start(durationMs);
    refreshCard();
}

AudioInput MainController::probeInput()
{
    AudioInput input = AudioInput::fromEnvironment();
    input.microphones = &microphones_;
    input.probe = true;
    return input;
}

void MainController::makeCurrent(const QString &text, const QString &time, const QString &historyId)
{
    // A chosen text replaces the live state and drops any transcript kept for restoring.
    previous_.reset();
    setTranscript(text, time, historyId);
    card_.liveSettled.clear();
    card_.livePartial = text;
    card_.error.reset();
}

std::optional<QString> MainController::useHistoryItem(const HistoryItem &item)
{
    // Using an item is refused while recording; the returned text says why.
    if (recordingActive_)
        return texts_.t(QStringLiteral("history.recording.finish_before_use"));
    makeCurrent(item.text, item.createdAt, item.id);
    runCommand(QStringLiteral("orvik_set_tray_tooltip"), {{QStringLiteral("text"), item.text.trimmed()}});
    refreshCard();
    return std::nullopt;
}

void MainController::useComposedText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    makeCurrent(text, nowIso(), QString());
    runCommand(QStringLiteral("orvik_set_tray_tooltip"), {{QStringLiteral("text"), text.trimmed()}});
    refreshCard();
    Q_EMIT dictationViewRequested();
}

void MainController::deliverInboxPush(const InboxPush &push)
{
    // Pushes whose text is only whitespace are ignored.
    if (push.text.trimmed().isEmpty())
        return;
    makeCurrent(push.text, push.receivedAt, QString());
    runCommand(QStringLiteral("orvik_set_tray_tooltip"), {{QStringLiteral("text"), push.text.trimmed()}});
    Q_EMIT dictationViewRequested();
    const QString device = push.sourceDevice.trimmed();
    // A push without a device name gets the generic phone notice; a name is isolated before going
    // into the template, so mixed-direction text reads in order.
    showNotice(device.isEmpty() ? texts_.t(QStringLiteral("inbox.from_phone"))
                                : i18n::fillTemplate(texts_.t(QStringLiteral("inbox.from")), QStringLiteral("{device}"),
                                                     i18n::isolated(device)),
               kInboxNoticeMs);
}

void MainController::matchTranscriptToHistory()
{
    const QList<HistoryItem> &items = history_.items();
    // There is nothing to match when the history is empty or is not being stored.
    if (items.isEmpty() || !settings_.storeHistory)
        return;
    const QString current = card_.transcript.trimmed();
    if (current.isEmpty()) {
        // An empty card takes the first history item whole.
        setTranscript(items.first().text, items.first().createdAt, items.first().id);
    } else {
        const auto same =
            std::ranges::find_if(items, [&](const HistoryItem &i) { return i.text.trimmed() == current; });
        if (same == items.end())
            return;
        setTranscript(card_.transcript, same->createdAt, same->id);
    }
    refreshCard();
}

void MainController::setTranscript(const QString &text, const QString &time, const QString &historyId)
{
    card_.transcript = text;
    card_.transcriptTime = time;
    card_.transcriptHistoryId = historyId;
    session_.setItem(keys::kLastTranscript, text);
    // An empty time removes the stored entry rather than storing an empty string.
    if (time.isEmpty())
        session_.removeItem(keys::kLastTranscriptTime);
    else
        session_.setItem(keys::kLastTranscriptTime, time);
}

void MainController::saveLiveSettings()
{
    // The stored settings from before the save are the baseline, so only a real change of a synced
    // value is sent to the service.
    const SyncedSettings before = syncedSettingsOf(loadSettings(local_));
    settings_ = saveSettings(local_, settings_);
    if (account_.signedIn() && syncedSettingsOf(settings_) != before)
        sync_.settingsChanged(account_.sessionToken(), syncedSettingsOf(settings_));
    refreshCard();
}

std::optional<QString> MainController::updateSettings(const std::function<void(DesktopSettings &)> &edit)
{
    DesktopSettings next = settings_;
    edit(next);
    // An invalid edit changes nothing and returns the validation message.
    const auto valid = validateSettings(next);
    if (!valid)
        return valid.error();
    const DesktopSettings before = settings_;
    settings_ = *valid;
    // The session token cannot be edited through settings, so the previous one is carried over.
    settings_.authToken = before.authToken;
    // An edit that changes nothing skips the save and the hotkey work.
    if (settings_ == before)
        return std::nullopt;
    saveLiveSettings();
    if (settings_.hotkey != before.hotkey) {
        registerDictationHotkey();
        refreshIntegrationReport();
    }
    microphones_.setChoice(settings_.microphoneId, settings_.microphoneName);
    if (settings_.uiLanguage != before.uiLanguage) {
        // Every reference to the translator sees the new language at once.
        texts_ = i18n::Translator(i18n::resolveLocale(settings_.uiLanguage, i18n::systemLanguageTag()));
        refreshCard();
        Q_EMIT languageChanged();
    }
    return std::nullopt;
}

std::optional<QString> MainController::setHotkey(const QString &hotkey)
{
    return updateSettings([&hotkey](DesktopSettings &s) { s.hotkey = hotkey; });
}

void MainController::wordsChanged()
{
    dictionaryTerms_ = loadTerms(local_);
    snippets_ = loadSnippets(local_);
    Q_EMIT changed();
}

void MainController::resetAllSettings()
{
    // The reset is followed by a reload request instead of updating the state here.
    resetSettings(local_);
    Q_EMIT reloadRequested();
}

ServiceStatus MainController::serviceStatus() const
{
    // A failed last check wins over an older successful report.
    if (readiness_.lastCheckFailed())
        return ServiceStatus::Unreachable;
    return readiness_.report() ? ServiceStatus::Connected : ServiceStatus::Unknown;
}

void MainController::applySyncedSettings(const SyncedSettings &synced)
{
    // The old hotkey decides whether registration has to run again.
    const QString hotkey = settings_.hotkey;
    settings_.mode = synced.mode;
    settings_.inputLanguage = synced.inputLanguage;
    settings_.outputLanguage = synced.outputLanguage;
    settings_.pasteBehavior = synced.pasteBehavior;
    settings_.autoCopy = synced.autoCopy;
    settings_.hotkey = synced.hotkey;
    // Remote values are saved straight to storage, not through saveLiveSettings, so they are not
    // sent back to the sync.
    settings_ = saveSettings(local_, settings_);
    if (settings_.hotkey != hotkey) {
        registerDictationHotkey();
        refreshIntegrationReport();
    }
    refreshCard();
}

void MainController::refreshCard()
{
    card_.signedIn = account_.signedIn();
    card_.sessionUnchecked = account_.savedSessionUnchecked();
    card_.signIn = SignInState{.email = account_.email(),
                               .deviceName = account_.deviceName(),
                               .inviteCode = account_.inviteCode(),
                               .busy = account_.busy(),
                               .authMessage = account_.authMessage(),
                               .pendingEmail = account_.pendingConfirmation()
                                                   ? std::optional(account_.pendingConfirmation()->email)
                                                   : std::nullopt,
                               .keychainLoadFailed = account_.keychainLoadFailed()};
    card_.usageLabel =
        account_.signedIn() ? usageCardLabel(account_.usage(), account_.usageLoading(), texts_) : QString();
    // A sync notice takes precedence over the controller's own notice.
    card_.notice = sync_.notice().isEmpty() ? notice_ : sync_.notice();
    card_.recording = recordingActive_ && !stopped_;
    // Processing covers the time after the stop and any retry.
    card_.processing = (recordingActive_ && stopped_) || retrying_;
    card_.storeHistory = settings_.storeHistory;
    // The history list follows the storeHistory setting on every refresh.
    history_.setStoreHistory(settings_.storeHistory);
    card_.mode = settings_.mode;
    card_.inputLanguage = settings_.inputLanguage;
    card_.outputLanguage = settings_.outputLanguage;
    card_.hotkey = settings_.hotkey;
    card_.hotkeyRegistrationFailed = hotkeyFailed_;
    Q_EMIT changed();
}

}  // namespace orvik::ui
