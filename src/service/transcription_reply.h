#pragma once
// Reading the dictation service's answer to an upload.

#include "src/service/http_client.h"

#include <QJsonObject>
#include <QString>

#include <expected>

namespace orvik::native {

// The TranscriptionResponse for the user interface, or the error text.
// `copied` says whether the text was (or is about to be) put on the clipboard.
std::expected<QJsonObject, QString> read_transcription_reply(const HttpReply &reply, bool copied);

// Keeps the letters, digits and underscores of a service's failure detail,
// at most 60 of them.
QString reduce_detail(const QString &detail);

inline constexpr char kBackendNotice[] =
    "Microphone audio is sent to your configured Orvik backend, not directly to OpenAI from the desktop app.";
inline constexpr char kClipboardNotice[] = "Clipboard content may be readable by other local applications.";

}  // namespace orvik::native
