/*
 * Runs the rewrite of selected text: a hotkey from the settings, a capture of the front
 * application's selection, a list of options, a service rewrite and a paste back over the
 * selection. Two counters turn stale coroutines away: registration_ numbers hotkey registrations
 * and capture_ numbers captures. After each await, the code checks that the object still exists
 * and that its number is still current. close bumps capture_, so any work in flight for the old
 * selection stops. The picker's state changes together and is announced with changed; opened and
 * closed mark when the picker shows and hides.
 */
#include "ui/features/rewrite/selection_rewrite.h"

#include "ui/core/service/bridge_call.h"
#include "ui/core/service/error_text.h"
#include "ui/features/catalogue/active_window_lookup.h"
#include "ui/features/rewrite/rewrite_presets.h"
#include "ui/features/rewrite/selection_client.h"

#include <QPointer>
#include <QTimer>

namespace orvik::ui {

namespace {

// A selection of up to 80 characters shows whole; a longer one keeps 77 characters plus an
// ellipsis, 78 in all.
constexpr qsizetype kPreviewWhole = 80;
constexpr qsizetype kPreviewCut = 77;

}  // namespace

QList<RewriteOption> rewriteOptions(const QStringList &suggested)
{
    QList<RewriteOption> options;
    for (const RewritePreset &preset : rewritePresets()) {
        const QString id = QString::fromLatin1(preset.id);
        // Translate's description is written here, not read from the table.
        options.append({id, QString::fromUtf8(preset.label),
                        id == QLatin1StringView("translate") ? QStringLiteral("Translate to the target language")
                                                             : QString::fromUtf8(preset.description),
                        false});
    }
    // Only the first suggested id counts. If it is found, it moves to the front marked as
    // suggested; if it is unknown, the order stays. For example, {"email", "reply"} puts email
    // first, followed by the rest in table order.
    if (!suggested.isEmpty()) {
        const auto first = std::ranges::find(options, suggested.first(), &RewriteOption::id);
        if (first != options.end()) {
            RewriteOption fitting = *first;
            fitting.suggested = true;
            options.erase(first);
            options.prepend(fitting);
        }
    }
    return options;
}

QString selectionPreview(const QString &selection)
{
    if (selection.size() <= kPreviewWhole)
        return selection;
    return selection.left(kPreviewCut) + QStringLiteral("…");
}

QString rewriteFailureText(const QString &failure)
{
    return rewordForRewrite(errorText({.message = failure}, ErrorKind::Transformation));
}

SelectionRewrite::SelectionRewrite(SelectionRewriteServices services, QObject *parent)
    : QObject(parent), services_(std::move(services))
{
    // Any settings change re-registers the hotkey, whichever setting changed.
    if (services_.settings)
        connect(services_.settings, &WindowAwareSettingsStore::changed, this, &SelectionRewrite::registerHotkey);
}

SelectionRewrite::~SelectionRewrite()
{
    // Bumping the number first means a registration still awaiting its answer finds itself stale
    // and returns.
    ++registration_;
    tearDownHotkey();
}

// ---- the hotkey -------------------------------------------------------------

void SelectionRewrite::registerHotkey()
{
    if (!services_.bridge || !services_.settings)
        return;
    // Tearing down first drops the listener and hotkey left by the previous settings.
    tearDownHotkey();
    runRegistration(++registration_);
}

void SelectionRewrite::tearDownHotkey()
{
    if (!services_.bridge)
        return;
    // std::exchange clears listener_ as it unlistens, so a second teardown does not unlisten
    // again.
    if (listener_)
        services_.bridge->unlisten(*std::exchange(listener_, std::nullopt));
    if (registered_) {
        // The flag is cleared before the unregister is sent, so repeated teardowns send only one
        // unregister.
        registered_ = false;
        invokeAndForget(*services_.bridge, QStringLiteral("unregister_selection_transform_hotkey"));
    }
}

QCoro::Task<> SelectionRewrite::runRegistration(std::uint64_t run)
{
    QPointer<SelectionRewrite> self(this);
    bridge::Bridge &bridge = *services_.bridge;
    const WindowAwareSettings settings = services_.settings->read();
    const QString accelerator = settings.selectionTransformHotkey.trimmed();
    // When the feature is disabled or the accelerator is blank, an unregister is still sent,
    // without waiting and without touching registered_.
    if (!settings.selectionTransformEnabled || accelerator.isEmpty()) {
        invokeAndForget(bridge, QStringLiteral("unregister_selection_transform_hotkey"));
        co_return;
    }
    const QJsonObject args{{QStringLiteral("accelerator"), accelerator}};
    const bridge::Result answer =
        co_await invokeCommand(bridge, QStringLiteral("register_selection_transform_hotkey"), args);
    if (!self || run != registration_)
        co_return;  // a newer run tore this one down already
    if (!answer) {
        // A failed registration is only reported: registered_ stays false and no listener is
        // added.
        Q_EMIT diagnostic(QStringLiteral("selection-transform hotkey registration failed: ") + answer.error());
        co_return;
    }
    registered_ = true;
    listener_ = bridge.listen(QStringLiteral("orvik:selection-hotkey"), [this](const QJsonValue &payload) {
        // Only a "pressed" payload starts a capture.
        if (payload.toString() == QLatin1StringView("pressed"))
            captureAndOpen();
    });
}

// ---- capture ------------------------------------------------------------------

void SelectionRewrite::captureAndOpen()
{
    // Each capture gets a new number, so an earlier capture still waiting on the native layer is
    // dropped when it resumes.
    runCapture(++capture_);
}

QCoro::Task<> SelectionRewrite::runCapture(std::uint64_t capture)
{
    QPointer<SelectionRewrite> self(this);
    bridge::Bridge *bridge = services_.bridge;
    const CapturedSelection captured = co_await captureSelectionFromActiveApp(bridge);
    if (!self || capture != capture_)
        co_return;
    // A blank selection opens nothing and restores the clipboard at once, since the capture went
    // through the clipboard.
    if (captured.selection.trimmed().isEmpty()) {
        restoreClipboard(bridge, captured.previousClipboard);
        co_return;
    }
    const WindowAwareSettings settings = services_.settings ? services_.settings->read() : WindowAwareSettings{};
    QStringList suggested;
    std::optional<QString> caption;
    // App-aware suggestions are looked up only when settings.enabled is set; this is a further
    // await, so the number is checked again.
    if (settings.enabled) {
        const AppLookupResult lookup = co_await lookupActiveWindow(bridge, true, settings.userRules);
        if (!self || capture != capture_)
            co_return;
        if (!lookup.suggest.isEmpty()) {
            suggested = lookup.suggest;
            caption = lookup.caption;
        }
    }
    // All state is reset together before the signals, so the picker starts with no result, no
    // error and nothing picked.
    selection_ = captured.selection;
    previousClipboard_ = captured.previousClipboard;
    options_ = rewriteOptions(suggested);
    caption_ = caption;
    result_.reset();
    error_.reset();
    picked_.clear();
    busy_ = false;
    open_ = true;
    Q_EMIT changed();
    Q_EMIT opened();
}

// ---- picking ------------------------------------------------------------------

void SelectionRewrite::pick(const QString &presetId)
{
    // Picks are ignored while closed, while busy, or for an unknown id. picked_ is set before the
    // sign-in check, so the button shows as checked beside the error.
    if (!open_ || busy_ || !isRewritePresetId(presetId))
        return;
    picked_ = presetId;
    const QString token = services_.sessionToken ? services_.sessionToken().trimmed() : QString();
    if (token.isEmpty()) {
        error_ = i18n::englishText(QStringLiteral("error.reason.sign_in_to_rewrite"));
        Q_EMIT changed();
        return;
    }
    if (selection_.trimmed().isEmpty())
        return;
    // The current capture number goes with the run, so a close or a new capture during the request
    // discards its outcome.
    runRewrite(capture_, presetId);
}

QCoro::Task<> SelectionRewrite::runRewrite(std::uint64_t capture, QString presetId)
{
    QPointer<SelectionRewrite> self(this);
    busy_ = true;
    error_.reset();
    Q_EMIT changed();

    const std::shared_ptr<const RewriteClient> client = services_.rewriteClient();
    RewriteRequest request;
    request.presetId = presetId;
    request.text = selection_;
    // Without an outputLanguage source, the target is English; it is sent with every preset,
    // though only translate requires it.
    request.targetLanguage = services_.outputLanguage ? services_.outputLanguage() : QStringLiteral("English");
    // pick has already checked that sessionToken is set before starting this run.
    const QString token = services_.sessionToken().trimmed();
    const RewriteOutcome outcome = co_await client->transform(token, std::move(request));
    if (!self || capture != capture_)
        co_return;  // closed, or another selection came in meanwhile
    if (!outcome) {
        error_ = rewriteFailureText(outcome.error());
    } else if (outcome->status == QLatin1StringView("not_implemented")) {
        // A not_implemented answer is shown as an error naming the preset id.
        error_ = QStringLiteral("\"%1\" is queued but not yet available on the backend.").arg(presetId);
    } else {
        const QString text = outcome->transformedText.value_or(QString());
        // The result is published while busy is still set; the picker shows it once the paste
        // completes.
        result_ = text;
        Q_EMIT changed();
        const auto pasted = co_await pasteTransformedAndRestoreClipboard(services_.bridge, text, previousClipboard_);
        if (!self || capture != capture_)
            co_return;
        if (!pasted) {
            error_ = rewriteFailureText(pasted.error());
        } else {
            // After a successful paste, the flow closes after kCloseAfterSuccessMs, unless a close
            // or a new capture changed the number in between.
            QTimer::singleShot(kCloseAfterSuccessMs, this, [this, capture] {
                if (capture == capture_)
                    close();
            });
        }
    }
    // Every path that gets this far clears busy and announces the change.
    busy_ = false;
    Q_EMIT changed();
}

void SelectionRewrite::close()
{
    // capture_ is bumped even when already closed, which turns away any capture or rewrite still
    // in flight.
    ++capture_;
    const bool wasOpen = std::exchange(open_, false);
    busy_ = false;
    // The signals go out only when the flow was open, so repeated closes make no noise.
    if (wasOpen) {
        Q_EMIT changed();
        Q_EMIT closed();
    }
}

}  // namespace orvik::ui
