/*
 * Runs the transcription command. transcription_args copies the command's named arguments into a
 * TranscriptionArgs. transcribe_microphone_audio then builds the multipart upload from them, posts
 * it through the shared HTTP client, reads the reply and, if asked, puts the text on the
 * clipboard. Each step stops at its first error and returns it as the command's error text, so a
 * later step runs only when every earlier one succeeded. register_transcribe_command binds this
 * pipeline to the dispatcher under "transcribe_microphone_audio", capturing the clipboard pointer
 * it was given.
 */
#include "src/service/transcribe_command.h"

#include "src/lib/command_dispatcher.h"
#include "src/platform/clipboard.h"
#include "src/service/transcription_reply.h"

namespace orvik::native {

TranscriptionArgs transcription_args(const CommandArgs &args)
{
    // Only the three optional_string members may be absent; build_transcription_upload leaves
    // their form fields out when they are absent or blank. toLatin1 gives one byte per character
    // for the strict base64 decoder.
    return TranscriptionArgs{
        .audio_base64 = args.string("audioBase64").toLatin1(),
        .mime_type = args.string("mimeType"),
        .mode = args.string("mode"),
        .input_language = args.optional_string("inputLanguage"),
        .target_language = args.string("targetLanguage"),
        .copy_to_clipboard = args.boolean("copyToClipboard"),
        .store_history = args.boolean("storeHistory"),
        .backend_url = args.string("backendUrl"),
        .auth_token = args.string("authToken"),
        .custom_dictionary = args.optional_string("customDictionary"),
        .transcription_model = args.optional_string("transcriptionModel"),
    };
}

bridge::Result transcribe_microphone_audio(const TranscriptionArgs &args, platform::Clipboard *clipboard)
{
    auto upload = build_transcription_upload(args);
    if (!upload)
        return std::unexpected(upload.error());

    auto client = shared_http_client();
    if (!client)
        return std::unexpected(QStringLiteral("Could not create HTTP client: ") + client.error());

    auto reply = (*client)->post_multipart(upload->url, upload->headers, upload->parts);
    if (!reply)
        return std::unexpected(QStringLiteral("Transcription request failed: ") + reply.error());

    // copy_to_clipboard is passed before the copy happens, so the reply already carries
    // copied=true and the clipboard notice; a clipboard failure below then returns an error
    // instead of that reply.
    auto response = read_transcription_reply(*reply, args.copy_to_clipboard);
    if (!response)
        return std::unexpected(response.error());

    if (args.copy_to_clipboard) {
        const QString text = response->value(QLatin1StringView("text")).toString();
        // Checked only when a copy is asked for, so a null clipboard does no harm to requests that
        // do not copy.
        if (!clipboard)
            return std::unexpected(QStringLiteral("Could not copy to clipboard: this process has no clipboard"));
        if (auto copied = clipboard->write_text(text); !copied)
            return std::unexpected(QStringLiteral("Could not copy to clipboard: ") + copied.error());
    }
    return QJsonValue(*response);
}

void register_transcribe_command(CommandDispatcher &dispatcher, platform::Clipboard *clipboard)
{
    // The lambda captures the pointer by value, so whatever it points to must outlive the
    // dispatcher's use of this command.
    dispatcher.register_command("transcribe_microphone_audio", [clipboard](const CommandArgs &args) {
        return transcribe_microphone_audio(transcription_args(args), clipboard);
    });
}

}  // namespace orvik::native
