#pragma once
// The synthetic paste and copy shortcuts. Blocking: always run on the
// shell's blocking pool, never on the GUI thread.

#include <QString>

#include <expected>

namespace orvik::platform {
class InputSynthesis;
}

namespace orvik::native {

std::expected<void, QString> send_paste_keystroke(platform::InputSynthesis &input);
std::expected<void, QString> send_copy_keystroke(platform::InputSynthesis &input);

}  // namespace orvik::native
