#pragma once

#include "bridge/bridge.h"
#include "src/service/transcription_request.h"

namespace orvik::platform {
class Clipboard;
}

namespace orvik::native {

class CommandArgs;
class CommandDispatcher;
class Shell;

TranscriptionArgs transcription_args(const CommandArgs &args);

// Uploads one recording and answers the TranscriptionResponse (blocking; the
// dispatcher runs it on the async pool).
bridge::Result transcribe_microphone_audio(const TranscriptionArgs &args, platform::Clipboard &clipboard);

void register_transcribe_command(CommandDispatcher &dispatcher, Shell &shell);

}  // namespace orvik::native
