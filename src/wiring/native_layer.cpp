#include "src/wiring/native_layer.h"

#include "bridge/event_table.h"
#include "src/data/local_data_commands.h"
#include "src/lib/crash_report_commands.h"
#include "src/platform/secret_store.h"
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
      bridge_(dispatcher_, shell_.events(), &shell_)
{
    register_all_commands(dispatcher_, shell_);
}

NativeLayer::NativeLayer(std::unique_ptr<platform::Clipboard> clipboard)
    : NativeLayer(ShellFacilities{.clipboard = std::move(clipboard)})
{
}

bool NativeLayer::finish_work_within(std::chrono::milliseconds limit)
{
    abandon_running_transfers();
    return shell_.wait_for_pools(limit);
}

NativeLayer::~NativeLayer()
{
    shell_.windows().destroy_all();
    // An upload or a download running on the pools would otherwise hold the
    // quit up for minutes.
    abandon_running_transfers();
    // The bridge and the dispatcher go before the shell. A command still
    // running on a pool hands its answer to the dispatcher when it ends, so
    // the pools are done before either goes, not after.
    shell_.drain_pools();
}

void register_all_commands(CommandDispatcher &dispatcher, Shell &shell)
{
    register_transcribe_command(dispatcher, &shell.clipboard());
    register_text_commands(dispatcher, shell);
    // A keychain that comes up after the app (at login the keyring daemon
    // may start later) is announced, so the user interface can read the
    // saved session then instead of showing a signed-out user.
    std::shared_ptr<platform::SecretStore> secrets = platform::make_system_secret_store();
    secrets->watch_availability(
        [&shell] { shell.emit_event(QString::fromLatin1(bridge::events::kKeychainAvailable), QJsonValue::Null); });
    register_session_commands(dispatcher, std::move(secrets));
    register_local_data_commands(dispatcher);
    register_shell_commands(dispatcher, shell);
    register_update_commands(dispatcher, shell);
    register_crash_report_commands(dispatcher);
}

}  // namespace orvik::native
