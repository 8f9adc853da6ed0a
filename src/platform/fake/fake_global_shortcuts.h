#pragma once

#include "src/platform/global_shortcuts.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace orvik::platform {

// Global shortcuts for tests: remembers what is registered, refuses a
// combination registered twice as the real facilities do, can be told to
// fail, and lets the test press and release registered hotkeys.
class FakeGlobalShortcuts final : public GlobalShortcuts {
public:
    void set_handler(Handler handler) override { handler_ = std::move(handler); }

    std::expected<void, QString> register_hotkey(const Hotkey &hotkey) override
    {
        if (!register_failure.isEmpty())
            return std::unexpected(register_failure);
        if (is_registered(hotkey))
            return std::unexpected(QStringLiteral("already registered"));
        registered.push_back(hotkey);
        return {};
    }

    std::expected<void, QString> unregister_hotkey(const Hotkey &hotkey) override
    {
        unregistered.push_back(hotkey);
        if (!unregister_failure.isEmpty())
            return std::unexpected(unregister_failure);
        std::erase(registered, hotkey);
        return {};
    }

    bool is_registered(const Hotkey &hotkey) const { return std::ranges::find(registered, hotkey) != registered.end(); }

    // Acts as the system would when the user presses or releases the keys.
    void press(const Hotkey &hotkey) { deliver(hotkey, HotkeyState::Pressed); }
    void release(const Hotkey &hotkey) { deliver(hotkey, HotkeyState::Released); }

    std::vector<Hotkey> registered;
    std::vector<Hotkey> unregistered;  // every unregister call, in order
    QString register_failure;
    QString unregister_failure;

private:
    void deliver(const Hotkey &hotkey, HotkeyState state)
    {
        if (handler_ && is_registered(hotkey))
            handler_(hotkey, state);
    }

    Handler handler_;
};

}  // namespace orvik::platform
