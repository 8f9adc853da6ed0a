#pragma once
// The whole native layer of one process: shell, dispatcher with every
// command this build implements, and the bridge the user interface holds.

#include "src/lib/command_dispatcher.h"
#include "src/lib/native_bridge.h"
#include "src/lib/shell.h"

#include <memory>

#include <chrono>

namespace orvik::native {

class NativeLayer {
public:
    // Every facility left empty gets this build's system back end; tests
    // supply fakes.
    explicit NativeLayer(ShellFacilities facilities = {});
    explicit NativeLayer(std::unique_ptr<platform::Clipboard> clipboard);
    // Closes the windows first: their views leave the bridge as they go.
    ~NativeLayer();

    // Ends running transfers and waits at most `limit` for the rest of the
    // work on the pools; false when some is still running (a keychain call
    // that hangs, say). The caller then ends the process without waiting.
    bool finish_work_within(std::chrono::milliseconds limit);

    Shell &shell() { return shell_; }
    CommandDispatcher &dispatcher() { return dispatcher_; }
    bridge::Bridge &bridge() { return bridge_; }

private:
    Shell shell_;
    CommandDispatcher dispatcher_;
    NativeBridge bridge_;
};

// Registers the handlers of every command built into this process.
void register_all_commands(CommandDispatcher &dispatcher, Shell &shell);

}  // namespace orvik::native
