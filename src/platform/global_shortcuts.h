#pragma once
// System-wide key combinations that reach the program while any application
// is in front. Used from the main thread only.

#include "src/platform/hotkey.h"

#include <QString>

#include <expected>
#include <functional>

namespace orvik::platform {

enum class HotkeyState { Pressed, Released };

class GlobalShortcuts {
public:
    // Called on the main thread for every press and release of a registered
    // hotkey. A held key gives one press and one release.
    using Handler = std::function<void(const Hotkey &hotkey, HotkeyState state)>;

    virtual ~GlobalShortcuts() = default;

    virtual void set_handler(Handler handler) = 0;

    // Failures carry the facility's own description, for example that the
    // combination is taken by another application.
    virtual std::expected<void, QString> register_hotkey(const Hotkey &hotkey) = 0;
    virtual std::expected<void, QString> unregister_hotkey(const Hotkey &hotkey) = 0;
};

}  // namespace orvik::platform
