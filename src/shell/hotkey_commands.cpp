/*
 * Binds global hotkey registration to the dispatcher for two slots, dictation and selection
 * transform, each a HotkeySlot in the shared ActiveHotkeyData holding the registered Hotkey and
 * its accelerator text. register_hotkey parses first, then clears the slot and releases its old
 * hotkey, then registers the new one and records both only on success. unregister_hotkey releases
 * and clears under the lock. register_hotkey_commands also installs the platform handler, which
 * turns each press or release into a bridge event chosen by which slot holds the hotkey.
 */
#include "src/shell/hotkey_commands.h"

#include "bridge/event_table.h"
#include "src/lib/command_dispatcher.h"
#include "src/lib/shell.h"
#include "src/shell/accelerator.h"
#include "src/shell/debug_form.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHotkeys, "orvik.native.hotkeys")

namespace orvik::native {
namespace {

HotkeySlot &slot_of(ActiveHotkeyData &data, HotkeyRole role)
{
    // Any role other than Dictation selects the selection-transform slot.
    return role == HotkeyRole::Dictation ? data.dictation : data.selectionTransform;
}

}  // namespace

bridge::Result register_hotkey(Shell &shell, HotkeyRole role, const QString &accelerator)
{
    // Parsing comes before anything is released, so a malformed accelerator leaves the current
    // hotkey registered.
    auto hotkey = parse_accelerator(accelerator);
    if (!hotkey)
        return std::unexpected(hotkey.error());

    platform::GlobalShortcuts &shortcuts = shell.global_shortcuts();
    // The old hotkey goes first, under the lock; a failure to release it
    // leaves nothing the user could act on, so it is only logged.
    shell.state().activeHotkey.with([&](ActiveHotkeyData &data) {
        HotkeySlot &slot = slot_of(data, role);
        // exchange empties the slot before the release is tried, so the slot ends up cleared even
        // if the release fails.
        if (auto previous = std::exchange(slot.hotkey, std::nullopt)) {
            if (auto released = shortcuts.unregister_hotkey(*previous); !released)
                qCWarning(lcHotkeys) << "previous hotkey not released:" << released.error();
        }
        slot.accelerator.reset();
    });

    // Registration runs outside the lock; if it fails, the slot stays empty, so the old hotkey is
    // gone and nothing replaces it.
    if (auto registered = shortcuts.register_hotkey(*hotkey); !registered) {
        const QString prefix = role == HotkeyRole::Dictation
                                   ? QStringLiteral("Could not register hotkey ")
                                   : QStringLiteral("Could not register selection-transform hotkey ");
        return std::unexpected(prefix + debug_form(accelerator) + QStringLiteral(": ") + registered.error());
    }

    shell.state().activeHotkey.with([&](ActiveHotkeyData &data) {
        HotkeySlot &slot = slot_of(data, role);
        // The text is stored as passed, not normalized, and the dictation slot's text is what
        // desktop_integration_state compares against the configured hotkey.
        slot.accelerator = accelerator;
        slot.hotkey = *hotkey;
    });
    return QJsonValue(QJsonValue::Null);
}

bridge::Result unregister_hotkey(Shell &shell, HotkeyRole role)
{
    platform::GlobalShortcuts &shortcuts = shell.global_shortcuts();
    // Here the release runs under the lock and its failure is returned; by then the hotkey is
    // already out of the slot, though its text stays.
    return shell.state().activeHotkey.with([&](ActiveHotkeyData &data) -> bridge::Result {
        HotkeySlot &slot = slot_of(data, role);
        if (auto previous = std::exchange(slot.hotkey, std::nullopt)) {
            if (auto released = shortcuts.unregister_hotkey(*previous); !released) {
                // The text stays: it still says what the user configured.
                const QString prefix = role == HotkeyRole::Dictation
                                           ? QStringLiteral("Could not unregister hotkey: ")
                                           : QStringLiteral("Could not unregister selection-transform hotkey: ");
                return std::unexpected(prefix + released.error());
            }
        }
        slot.accelerator.reset();
        // An empty slot unregisters successfully, returning null.
        return QJsonValue(QJsonValue::Null);
    });
}

void on_hotkey_event(Shell &shell, const Hotkey &hotkey, platform::HotkeyState state)
{
    // A hotkey held by the dictation slot, or by neither slot, is reported as the dictation event;
    // if both slots held the same hotkey, the selection event wins.
    const bool selection = shell.state().activeHotkey.with(
        [&](ActiveHotkeyData &data) { return data.selectionTransform.hotkey == hotkey; });
    const char *event = selection ? bridge::events::kSelectionHotkey : bridge::events::kHotkey;
    // Every state other than Pressed is reported as "released".
    const QString payload =
        state == platform::HotkeyState::Pressed ? QStringLiteral("pressed") : QStringLiteral("released");
    shell.emit_event(QString::fromLatin1(event), payload);
}

void register_hotkey_commands(CommandDispatcher &dispatcher, Shell &shell)
{
    // The handler captures the shell by reference, so the shell must outlive the shortcuts' use of
    // it.
    shell.global_shortcuts().set_handler(
        [&shell](const Hotkey &hotkey, platform::HotkeyState state) { on_hotkey_event(shell, hotkey, state); });

    dispatcher.register_command("register_global_hotkey", [&shell](const CommandArgs &args) {
        return register_hotkey(shell, HotkeyRole::Dictation, args.string("accelerator"));
    });
    dispatcher.register_command("unregister_global_hotkey", [&shell](const CommandArgs &) {
        return unregister_hotkey(shell, HotkeyRole::Dictation);
    });
    dispatcher.register_command("register_selection_transform_hotkey", [&shell](const CommandArgs &args) {
        return register_hotkey(shell, HotkeyRole::SelectionTransform, args.string("accelerator"));
    });
    dispatcher.register_command("unregister_selection_transform_hotkey", [&shell](const CommandArgs &) {
        return unregister_hotkey(shell, HotkeyRole::SelectionTransform);
    });
}

}  // namespace orvik::native
