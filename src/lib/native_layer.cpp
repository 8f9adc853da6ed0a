/*
 * Assembles the native layer: a shell on the given clipboard or, when that is null, the system
 * one; a dispatcher on the shell's async and blocking pools; a bridge over the dispatcher and the
 * event bus; then the transcribe and local-data commands.
 */
#include "src/lib/native_layer.h"

#include "src/data/local_data_commands.h"
#include "src/platform/system_clipboard.h"
#include "src/service/transcribe_command.h"

namespace orvik::native {

NativeLayer::NativeLayer(std::unique_ptr<platform::Clipboard> clipboard)
    : shell_(clipboard ? std::move(clipboard) : std::make_unique<platform::SystemClipboard>()),
      dispatcher_(shell_.async_pool(), shell_.blocking_pool()),
      bridge_(dispatcher_, shell_.events())
{
    register_all_commands(dispatcher_, shell_);
}

void register_all_commands(CommandDispatcher &dispatcher, Shell &shell)
{
    register_transcribe_command(dispatcher, shell);
    register_local_data_commands(dispatcher);
}

}  // namespace orvik::native
