#include "src/text/text_commands.h"

#include "src/lib/command_dispatcher.h"
#include "src/lib/shell.h"
#include "src/text/paste.h"
#include "src/text/selection.h"
#include "src/text/window_context.h"

#include <mutex>
#include <thread>

namespace orvik::native {
namespace {

// How long the window manager gets to give the selection's window the
// keyboard back before a rewrite is pasted.
constexpr std::chrono::milliseconds kReturnFocusLimit{1500};

bridge::Result to_result(const std::expected<void, QString> &outcome)
{
    if (!outcome)
        return std::unexpected(outcome.error());
    return QJsonValue(QJsonValue::Null);
}

bridge::Result to_result(const std::expected<QString, QString> &outcome)
{
    if (!outcome)
        return std::unexpected(outcome.error());
    return QJsonValue(*outcome);
}

}  // namespace

TextFacilities system_text_facilities()
{
    return TextFacilities{
        .input = platform::make_system_input_synthesis(),
        .windows = platform::make_system_active_window_source(),
        .focus = platform::make_system_window_focus(),
        .pause = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); },
    };
}

void register_text_commands(CommandDispatcher &dispatcher, Shell &shell, TextFacilities facilities)
{
    // Shared by the handlers, which may outlive this call on worker threads.
    struct Context {
        Context(Shell &shell, TextFacilities given)
            : facilities(std::move(given)), env{shell.clipboard(), *facilities.input, shell.blocking_pool(),
                                                facilities.pause}
        {
        }
        TextFacilities facilities;
        TextEnvironment env;
        SavedClipboard saved;
        // The window the selection was read from: its rewrite goes back there.
        std::mutex mutex;
        std::optional<platform::WindowId> selectionWindow;
    };
    auto context = std::make_shared<Context>(shell, std::move(facilities));

    dispatcher.register_command("paste_into_active_window", [context](const CommandArgs &args) {
        return to_result(paste_into_active_window(args.string("text"), context->env));
    });
    // The snapshot reads whatever the clipboard's owner offers, however slow
    // or large: never on the GUI thread.
    dispatcher.register_command(
        "selection_transform_snapshot_clipboard",
        [context](const CommandArgs &) {
            return to_result(selection_transform_snapshot_clipboard(context->env, context->saved));
        },
        Placement::BlockingPool);
    dispatcher.register_command("selection_transform_read_selection", [context](const CommandArgs &) {
        const auto window = context->facilities.focus ? context->facilities.focus->active() : std::nullopt;
        {
            const std::lock_guard lock(context->mutex);
            context->selectionWindow = window;
        }
        return to_result(selection_transform_read_selection(context->env));
    });
    dispatcher.register_command("selection_transform_paste", [context](const CommandArgs &args) {
        std::optional<platform::WindowId> window;
        {
            const std::lock_guard lock(context->mutex);
            window = context->selectionWindow;
        }
        // The picker had the keyboard meanwhile: the paste keystroke must
        // reach the window the text was selected in, not the picker.
        if (window && context->facilities.focus) {
            if (auto back = context->facilities.focus->activate(*window, kReturnFocusLimit); !back)
                return to_result(std::expected<void, QString>(std::unexpected(
                    QStringLiteral("could not return to the window the text was selected in: ") + back.error())));
        }
        return to_result(selection_transform_paste(args.string("transformed"), context->env));
    });
    dispatcher.register_command("selection_transform_restore_clipboard", [context](const CommandArgs &args) {
        return to_result(
            selection_transform_restore_clipboard(args.optional_string("previous"), context->env, context->saved));
    });
    dispatcher.register_command("get_active_window_context", [context](const CommandArgs &) -> bridge::Result {
        return QJsonValue(get_active_window_context(*context->facilities.windows));
    });
}

}  // namespace orvik::native
