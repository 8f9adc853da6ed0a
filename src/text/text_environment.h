#pragma once
// What the text commands work with: the clipboard, synthetic input, the pool
// keystrokes run on, and the way they wait (a sleep of the calling worker;
// the event loop keeps running).

#include <QThreadPool>

#include <chrono>
#include <functional>

namespace orvik::platform {
class Clipboard;
class InputSynthesis;
}  // namespace orvik::platform

namespace orvik::native {

struct TextEnvironment {
    platform::Clipboard &clipboard;
    platform::InputSynthesis &input;
    QThreadPool &keystroke_pool;
    std::function<void(std::chrono::milliseconds)> pause;
};

}  // namespace orvik::native
