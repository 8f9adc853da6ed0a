#pragma once
// A command dispatcher and event bus behind a native bridge, on pools of
// their own, with a helper that registers a handler recording its calls.

#include "src/lib/command_dispatcher.h"
#include "src/lib/event_bus.h"
#include "src/lib/native_bridge.h"
#include "tests/support/bridge_helpers.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace orvik::test {

class NativeBridgeTest : public ::testing::Test {
protected:
    // Registers `name` with a handler that counts its calls, remembers its
    // thread and answers `answer`.
    void register_recording(const char *name, bridge::Result answer)
    {
        dispatcher.register_command(name, [this, answer](const native::CommandArgs &) {
            ++calls;
            handler_thread = QThread::currentThread();
            return answer;
        });
    }

    QThreadPool pool;
    QThreadPool blocking_pool;
    native::CommandDispatcher dispatcher{pool, blocking_pool};
    native::EventBus events;
    native::NativeBridge bridge{dispatcher, events};
    std::atomic<int> calls{0};
    QThread *handler_thread = nullptr;
};

}  // namespace orvik::test
