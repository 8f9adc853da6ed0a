/*
 * Connects Compose to the host window. It builds each recording's transcription request from the
 * current settings and dictionary, creates the recorder over the host's audio input and
 * transcription call, and sends the compose request through the rewrite client. It also packs
 * these pieces as the operations the flow calls. The host and the recorder are held through
 * QPointer, so each operation checks them first. When one of them is gone, the operation returns a
 * task that resolves as a failure at once instead of touching it.
 */
#include "ui/features/compose/compose_operations.h"

#include "ui/core/dictation/dictation_services.h"
#include "ui/core/dictation/dictionary_prompt.h"
#include "ui/features/dictionary/custom_dictionary.h"
#include "ui/features/rewrite/rewrite_client.h"
#include "ui/features/settings_screens/settings_host.h"

#include <QPointer>

namespace orvik::ui {

TranscriptionRequest composeTranscriptionRequest(const DesktopSettings &settings, const QStringList &dictionaryTerms)
{
    TranscriptionRequest request;
    // Transcribe-only, English target, no clipboard copy and nothing kept in history. Language,
    // backend, token and model come from the user's settings, and the terms are turned into a
    // prompt by dictionaryPrompt.
    request.mode = QStringLiteral("transcribe_only");
    request.inputLanguage = settings.inputLanguage;
    request.targetLanguage = QStringLiteral("English");
    request.copyToClipboard = false;
    request.backendUrl = settings.backendUrl;
    request.authToken = settings.authToken;
    request.customDictionary = dictionaryPrompt(dictionaryTerms);
    request.transcriptionModel = settings.transcriptionModel;
    request.storeHistory = false;
    return request;
}

std::unique_ptr<ComposeRecorder> makeComposeRecorder(SettingsHost &host, QObject *parent)
{
    QPointer<SettingsHost> owner(&host);
    auto transcribe = [owner](TranscriptionRequest request) -> QCoro::Task<TranscriptionOutcome> {
        // With the host gone, the recording's transcription fails with an empty message.
        if (!owner)
            return []() -> QCoro::Task<TranscriptionOutcome> { co_return std::unexpected(QString()); }();
        // The writer never copies and always reports false, matching copyToClipboard being off.
        const ClipboardWriter noClipboard = [](const QString &) { return false; };
        return sendTranscription(owner->bridge(), owner->network(), std::move(request), noClipboard, owner->texts());
    };
    AudioInput input = AudioInput::fromEnvironment();
    // The host's microphone list replaces whatever the environment gave.
    input.microphones = host.microphones();
    return std::make_unique<ComposeRecorder>(audioInputOpener(std::move(input)), std::move(transcribe),
                                             ComposeRecorderOptions{}, parent);
}

QCoro::Task<ComposeRequestOutcome> composeMessage(QNetworkAccessManager &network, QString backendUrl,
                                                  QString sessionToken, i18n::Translator texts, QString goal,
                                                  QString content)
{
    // A client is built for each request over the given network manager.
    const RewriteClient client(network, std::move(backendUrl), texts);
    RewriteRequest request;
    request.presetId = QStringLiteral("polish");
    request.text = std::move(content);
    request.systemPrompt = std::move(goal);
    const RewriteOutcome outcome = co_await client.transform(std::move(sessionToken), std::move(request));
    if (!outcome)
        co_return std::unexpected(outcome.error());
    // Both a "success" status and a transformed text are needed; a success status without text
    // falls through to the failure below.
    if (outcome->status == QLatin1StringView("success") && outcome->transformedText)
        co_return *outcome->transformedText;
    // A blank service message is replaced by the translated "unavailable" text. The transport
    // error from outcome.error() above is passed on as it is.
    co_return std::unexpected(
        outcome->message.trimmed().isEmpty() ? texts.t(QStringLiteral("compose.error.unavailable")) : outcome->message);
}

ComposeOperations composeOperations(SettingsHost &host, ComposeRecorder &recorder)
{
    QPointer<SettingsHost> owner(&host);
    QPointer<ComposeRecorder> listener(&recorder);
    ComposeOperations operations;
    operations.record = [owner, listener](ComposeTarget) -> QCoro::Task<ComposeRecordingOutcome> {
        // This fails the same way the recorder does when cancelled, with the same message.
        if (!owner || !listener)
            return []() -> QCoro::Task<ComposeRecordingOutcome> {
                co_return std::unexpected(ComposeRecordingFailure{ComposeRecordingFailure::Kind::Cancelled,
                                                                  QString::fromLatin1(kComposeRecordingCancelled)});
            }();
        // Settings and dictionary terms are read at each recording, so changes made between
        // recordings take effect.
        TranscriptionRequest request = composeTranscriptionRequest(owner->settings(), loadTerms(owner->localStorage()));
        return listener->record(std::move(request));
    };
    operations.cancelRecording = [listener] {
        if (listener)
            listener->cancel();
    };
    operations.compose = [owner](QString goal, QString content) -> QCoro::Task<ComposeRequestOutcome> {
        if (!owner)
            return []() -> QCoro::Task<ComposeRequestOutcome> { co_return std::unexpected(QString()); }();
        // The session token and backend address are read when the request starts, not when the
        // operations were built.
        return composeMessage(owner->network(), owner->settings().backendUrl, owner->account().sessionToken(),
                              owner->texts(), std::move(goal), std::move(content));
    };
    operations.accept = [owner](const QString &text) {
        // The result is dropped when the host no longer exists.
        if (owner)
            owner->useComposedText(text);
    };
    return operations;
}

}  // namespace orvik::ui
