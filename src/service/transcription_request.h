#pragma once
// Turns the arguments of a transcription command into the upload the
// dictation service expects at /api/desktop/transcribe.

#include "src/service/http_client.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

namespace orvik::native {

struct TranscriptionArgs {
    // The recording as base64 text (ASCII; anything else fails to decode).
    QByteArray audio_base64;
    QString mime_type;
    QString mode;
    std::optional<QString> input_language;
    QString target_language;
    bool copy_to_clipboard = false;
    bool store_history = false;
    QString backend_url;
    QString auth_token;
    std::optional<QString> custom_dictionary;
    std::optional<QString> transcription_model;
};

struct TranscriptionUpload {
    QByteArray url;
    std::vector<QByteArray> headers;
    std::vector<MultipartPart> parts;
};

// Validates the base URL, decodes the audio and builds the form, stopping at
// the first fault with its error text.
std::expected<TranscriptionUpload, QString> build_transcription_upload(const TranscriptionArgs &args);

}  // namespace orvik::native
