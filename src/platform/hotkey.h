#pragma once
// A global hotkey: a modifier set plus one physical key, named by its W3C UI
// Events code ("KeyA", "Digit5", "Space", "F5").

#include <QString>

#include <cstdint>

namespace orvik::platform {

struct Hotkey {
    enum Modifier : std::uint8_t { Shift = 1, Alt = 2, Super = 4, Control = 8 };
    std::uint8_t modifiers = 0;
    QString code;

    bool operator==(const Hotkey &) const = default;
};

}  // namespace orvik::platform
