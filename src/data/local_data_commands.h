#pragma once

namespace orvik::native {

class CommandDispatcher;

// Meeting capture, speaker-memory backup and style-corpus status.
void register_local_data_commands(CommandDispatcher &dispatcher);

}  // namespace orvik::native
