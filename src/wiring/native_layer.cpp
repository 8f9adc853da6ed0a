#include "src/wiring/native_layer.h"

#include "src/data/local_data_commands.h"
#include "src/platform/system_facilities.h"
#include "src/service/http_client.h"
#include "src/service/session_store.h"
#include "src/service/transcribe_command.h"
#include "src/shell/shell_commands.h"
#include "src/text/text_commands.h"
#include "src/updates/update_commands.h"

namespace orvik::native {

namespace {

ShellFacilities with_system_back_ends(ShellFacilities facilities)
{
    if (!facilities.clipboard)
        facilities.clipboard = platform::make_system_clipboard();
    if (!facilities.global_shortcuts)
        facilities.global_shortcuts = platform::make_system_global_shortcuts();
    if (!facilities.tray)
        facilities.tray = platform::make_system_tray();
    if (!facilities.autostart)
        facilities.autostart = platform::make_system_autostart();
    return facilities;
}

}  // namespace

NativeLayer::NativeLayer(ShellFacilities facilities)
    : shell_(with_system_back_ends(std::move(facilities))), dispatcher_(shell_.async_pool(), shell_.blocking_pool()),
      bridge_(dispatcher_, shell_.events())
{
    register_all_commands(dispatcher_, shell_);
}

NativeLayer::NativeLayer(std::unique_ptr<platform::Clipboard> clipboard)
    : NativeLayer(ShellFacilities{.clipboard = std::move(clipboard)})
{
}

NativeLayer::~NativeLayer()
{
    shell_.windows().destroy_all();
    // The shell waits for its pools as it goes; an upload or a download
    // running there would otherwise hold the quit up for minutes.
    abandon_running_transfers();
}

void register_all_commands(CommandDispatcher &dispatcher, Shell &shell)
{
    register_transcribe_command(dispatcher, shell);
    register_text_commands(dispatcher, shell);
    register_session_commands(dispatcher);
    register_local_data_commands(dispatcher);
    register_shell_commands(dispatcher, shell);
    register_update_commands(dispatcher, shell);
}

}  // namespace orvik::native
