#pragma once
// Which top-level window has the keyboard, and giving it back to one that
// had it. The selected-text rewrite notes the window the selection was read
// from, and returns the keyboard to it before pasting the rewrite, since its
// picker takes the keyboard meanwhile.

#include <QString>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

namespace orvik::platform {

using WindowId = std::uint64_t;

class WindowFocus {
public:
    virtual ~WindowFocus() = default;
    // The window the window manager calls active; nothing when none or
    // when it cannot be asked.
    virtual std::optional<WindowId> active() = 0;
    // Asks the window manager to activate `window` and waits, at most
    // `limit`, until it is. Blocks: call it on a worker thread.
    virtual std::expected<void, QString> activate(WindowId window, std::chrono::milliseconds limit) = 0;
};

// The system's, or null where windows cannot be told apart.
std::unique_ptr<WindowFocus> make_system_window_focus();

}  // namespace orvik::platform
