#pragma once
// Synthetic keyboard input into the system's event stream, as if the user
// typed it. One synthesiser serves one keystroke sequence and is discarded at
// its end; creating it may fail (no display, no permission to simulate
// input, or keys the user still holds after a short wait). Keys the user is
// physically holding never combine with what a synthesiser sends. All calls
// block; run them on a worker thread.

#include <QString>

#include <expected>
#include <memory>

namespace orvik::platform {

// The platform's primary shortcut key: the one that turns "v" into paste.
enum class Modifier { Shortcut };

class InputSynthesizer {
public:
    virtual ~InputSynthesizer() = default;
    virtual std::expected<void, QString> press(Modifier modifier) = 0;
    virtual std::expected<void, QString> release(Modifier modifier) = 0;
    // Presses and releases the key that types `character` in the current
    // keyboard layout, with whatever modifiers are pressed at that moment.
    virtual std::expected<void, QString> click(char32_t character) = 0;
};

class InputSynthesis {
public:
    virtual ~InputSynthesis() = default;
    virtual std::expected<std::unique_ptr<InputSynthesizer>, QString> create() = 0;
};

// The synthesis of the platform this process runs on.
std::unique_ptr<InputSynthesis> make_system_input_synthesis();

}  // namespace orvik::platform
