#pragma once

#include "src/platform/input_synthesizer.h"

namespace orvik::platform {

// The synthesis of a session where no keystroke can reach the application
// in front (a Wayland desktop without the portal's remote keyboard): every
// sequence fails with the reason, and the text stays on the clipboard.
class UnavailableInputSynthesis final : public InputSynthesis {
public:
    explicit UnavailableInputSynthesis(QString reason) : reason_(std::move(reason)) {}

    std::expected<std::unique_ptr<InputSynthesizer>, QString> create() override { return std::unexpected(reason_); }

private:
    QString reason_;
};

}  // namespace orvik::platform
