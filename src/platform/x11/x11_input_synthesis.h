#pragma once
// Synthetic keystrokes through XTEST on the X display Qt uses.

#include "src/platform/input_synthesizer.h"

#include <memory>

namespace orvik::platform {

std::unique_ptr<InputSynthesis> make_x11_input_synthesis();

}  // namespace orvik::platform
