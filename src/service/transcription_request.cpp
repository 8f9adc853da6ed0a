/*
 * Builds the multipart upload for a transcription from the command's arguments. The checks run in
 * a fixed order (backend URL, audio payload, media type, then token), and the first error is
 * returned. The URL is the validated base with the transcribe path appended, and the token becomes
 * a Bearer header only when it is non-empty. The form always holds mode, target_language, source
 * and file, followed by optional fields that appear only when given and non-blank.
 */
#include "src/service/transcription_request.h"

#include "src/service/backend_url.h"
#include "src/service/media_type.h"
#include "src/service/strict_base64.h"

#include <QUrl>

#include <algorithm>

namespace orvik::native {
namespace {

MultipartPart field(const char *name, const QString &value)
{
    // A plain form field: no filename and no content type, with the value sent as UTF-8.
    return MultipartPart{QByteArray(name), value.toUtf8(), {}, {}};
}

// Whether `token` can go into a header as it is: anything outside printable
// ASCII, a line break above all, would change the request itself.
bool is_header_safe(const QString &token)
{
    // Tab also fails this test, as do DEL and every non-ASCII character.
    return std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// A present, non-blank optional value, trimmed.
std::optional<QString> trimmed_value(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    QString t = value->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

}  // namespace

std::expected<TranscriptionUpload, QString> build_transcription_upload(const TranscriptionArgs &args)
{
    // A setting that cleans down to nothing, such as a blank one, gets its own message before the
    // URL is validated.
    const QString base = clean_backend_url(args.backend_url);
    if (base.isEmpty())
        return std::unexpected(QStringLiteral("Set the Orvik backend URL"));
    if (auto valid = validate_backend_url(base); !valid)
        return std::unexpected(valid.error());

    // Latin-1 keeps every byte of a malformed payload visible to the decoder
    // (anything outside ASCII is an invalid symbol either way).
    auto audio = decode_base64_strict(args.audio_base64);
    if (!audio)
        return std::unexpected(QStringLiteral("Invalid audio payload: ") + audio.error());

    const QString content_type = args.mime_type.isEmpty() ? QStringLiteral("audio/webm") : args.mime_type;
    // An empty mime type defaults to audio/webm. The filename looks for "wav" anywhere in the raw
    // mime_type, so "audio/x-wav" yields microphone.wav, while an empty or any other type yields
    // microphone.webm.
    const QByteArray filename =
        args.mime_type.contains(QLatin1StringView("wav")) ? "microphone.wav" : "microphone.webm";
    if (auto valid = validate_media_type(content_type); !valid)
        return std::unexpected(QStringLiteral("Invalid audio mime type: ") + valid.error());

    const QString token = args.auth_token.trimmed();
    // Checked after trimming, so blanks at either end are dropped, but any inner control character
    // rejects the token. An empty token passes and simply sends no header.
    if (!is_header_safe(token))
        return std::unexpected(QStringLiteral("Invalid session token: it may hold only printable ASCII characters"));

    TranscriptionUpload upload;
    // The fixed path is appended as bytes to the strictly encoded base.
    upload.url = QUrl(base, QUrl::StrictMode).toEncoded() + "/api/desktop/transcribe";
    if (!token.isEmpty())
        upload.headers.push_back("Authorization: Bearer " + token.toLatin1());

    // Eight is the most parts the code below can add: four fixed ones and four optional ones.
    upload.parts.reserve(8);
    upload.parts.push_back(field("mode", args.mode));
    upload.parts.push_back(field("target_language", args.target_language));
    upload.parts.push_back(field("source", QStringLiteral("desktop")));
    upload.parts.push_back(MultipartPart{"file", std::move(*audio), filename, content_type.toUtf8()});
    if (auto language = trimmed_value(args.input_language))
        upload.parts.push_back(field("input_language", *language));
    if (auto dictionary = trimmed_value(args.custom_dictionary))
        upload.parts.push_back(field("custom_dictionary", *dictionary));
    // A model of exactly "auto" after trimming, compared case-sensitively, sends no model field.
    if (auto model = trimmed_value(args.transcription_model); model && *model != QLatin1StringView("auto"))
        upload.parts.push_back(field("transcription_model", *model));
    // store_history is sent only when true; false sends no field at all.
    if (args.store_history)
        upload.parts.push_back(field("store_history", QStringLiteral("true")));
    return upload;
}

}  // namespace orvik::native
