#pragma once

#include "src/platform/active_window.h"

namespace orvik::platform {

// Answers whatever window the test sets.
class FakeActiveWindowSource final : public ActiveWindowSource {
public:
    std::optional<ActiveWindowInfo> window;
    std::optional<ActiveWindowInfo> active_window() override { return window; }
};

}  // namespace orvik::platform
