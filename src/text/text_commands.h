#pragma once
// Registers the text commands: paste, the selection rewrite steps and the
// active window context.

#include "src/platform/active_window.h"
#include "src/platform/input_synthesizer.h"
#include "src/platform/window_focus.h"

#include <chrono>
#include <functional>
#include <memory>

namespace orvik::native {

class CommandDispatcher;
class Shell;

struct TextFacilities {
    std::shared_ptr<platform::InputSynthesis> input;
    std::shared_ptr<platform::ActiveWindowSource> windows;
    // Null where the keyboard cannot be given back to a window.
    std::shared_ptr<platform::WindowFocus> focus;
    std::function<void(std::chrono::milliseconds)> pause;
};

// The facilities of the platform this process runs on.
TextFacilities system_text_facilities();

void register_text_commands(CommandDispatcher &dispatcher, Shell &shell,
                            TextFacilities facilities = system_text_facilities());

}  // namespace orvik::native
