#pragma once

#include "bridge/bridge.h"
#include "src/service/transcription_request.h"

namespace orvik::platform {
class Clipboard;
}

namespace orvik::native {

class CommandArgs;
class CommandDispatcher;

TranscriptionArgs transcription_args(const CommandArgs &args);

// Uploads one recording and answers the TranscriptionResponse (blocking; the
// dispatcher runs it on the async pool). A process without a clipboard
// passes none, and then a copy asked for fails with its own error.
bridge::Result transcribe_microphone_audio(const TranscriptionArgs &args, platform::Clipboard *clipboard);

void register_transcribe_command(CommandDispatcher &dispatcher, platform::Clipboard *clipboard);

}  // namespace orvik::native
