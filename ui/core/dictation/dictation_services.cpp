/*
 * Builds the dictation engine's services and its start and stop contexts from saved settings.
 * audioInputOpener turns an AudioInput into a reusable opener that yields either a microphone
 * stream or a recording played as a stream. dictationServices wires that opener together with the
 * transcription upload and the dictionary prompt. The two context functions copy the matching
 * settings fields one by one.
 */
#include "ui/core/dictation/dictation_services.h"

#include "ui/core/audio/microphone.h"
#include "ui/core/base/languages.h"
#include "ui/core/dictation/dictionary_prompt.h"

namespace orvik::ui {

AudioInput AudioInput::fromEnvironment()
{
    AudioInput input;
    // Both variables are trimmed. Unset or blank ones leave the fields empty, which selects the
    // microphone and its chosen or default device.
    input.recordingPath = qEnvironmentVariable("ORVIK_MICROPHONE_FILE").trimmed();
    input.deviceId = qEnvironmentVariable("ORVIK_AUDIO_INPUT").trimmed();
    return input;
}

std::function<std::expected<std::unique_ptr<AudioStream>, QString>()>
audioInputOpener(AudioInput input, std::function<void(AudioStream &)> opened)
{
    // The returned callable owns its copies of `input` and `opened`. It can be called again and
    // again, and each call opens a new stream.
    return [input = std::move(input),
            opened = std::move(opened)]() -> std::expected<std::unique_ptr<AudioStream>, QString> {
        std::expected<std::unique_ptr<AudioStream>, QString> stream;
        if (input.recordingPath.isEmpty()) {
            stream = openMicrophone({.voiceProcessing = true,
                                     .deviceId = input.deviceId,
                                     .selector = input.microphones,
                                     .recording = !input.probe});
        } else {
            // On success the file stream is moved into a base-class pointer. On failure its error
            // text is passed on unchanged.
            auto file = FileAudioStream::open(input.recordingPath, input.pace);
            if (file)
                stream = std::unique_ptr<AudioStream>(std::move(*file));
            else
                stream = std::unexpected(file.error());
        }
        // `opened` runs only when opening succeeds, and it only borrows the stream; the caller
        // still owns it.
        if (stream && opened)
            opened(**stream);
        return stream;
    };
}

DictationServices dictationServices(bridge::Bridge *bridge, QNetworkAccessManager &network,
                                    std::function<i18n::Translator()> texts, ClipboardWriter clipboard,
                                    AudioInput input, std::function<void(AudioStream &)> opened)
{
    DictationServices services;
    services.openMicrophone = audioInputOpener(std::move(input), std::move(opened));
    // `network` is captured by reference, so the manager must outlive these services. `texts` is
    // called once per request.
    services.transcribe = [bridge, &network, texts = std::move(texts),
                           clipboard = std::move(clipboard)](TranscriptionRequest request) {
        return sendTranscription(bridge, network, std::move(request), clipboard, texts());
    };
    services.dictionaryPrompt = [](const QStringList &terms) { return dictionaryPrompt(terms); };
    // The language codes are read once, when the services are built.
    services.inputLanguages = inputLanguageCodes();
    return services;
}

DictationStartContext dictationStartContext(const DesktopSettings &settings, const QStringList &dictionaryTerms)
{
    return {
        .readinessGate = {},
        .dictionaryTerms = dictionaryTerms,
        .inputLanguage = settings.inputLanguage,
        .outputLanguage = settings.outputLanguage,
        .backendUrl = settings.backendUrl,
        .authToken = settings.authToken,
        .transcriptionModel = settings.transcriptionModel,
        .mode = settings.mode,
        .autoCopy = settings.autoCopy,
        .pasteBehavior = settings.pasteBehavior,
        .storeHistory = settings.storeHistory,
        .streaming = settings.streamingTranscription,
        .hotkeyBehavior = settings.hotkeyBehavior,
        .silenceSensitivity = settings.silenceSensitivity,
    };
}

DictationStopContext dictationStopContext(const DesktopSettings &settings, Translate translate)
{
    return {
        .mode = settings.mode,
        .outputLanguage = settings.outputLanguage,
        .translate = std::move(translate),
    };
}

}  // namespace orvik::ui
