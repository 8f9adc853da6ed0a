#pragma once
// One Orvik per session. The first process owns a well-known name on the
// session bus and serves a small interface there (show the window, start or
// stop a dictation); a later launch, orvik-cli or a desktop shortcut sends
// its request to that process instead of starting a second tray and a
// second hotkey owner. Without a session bus every process runs on its own.

#include "src/shell/instance_client.h"

#include <QString>

#include <functional>
#include <memory>

namespace orvik::native {

class Shell;

// What asking for the name gave.
enum class InstanceClaim {
    Owned,           // this process is the instance
    OwnedElsewhere,  // another process is; send it requests
    NoSessionBus,    // nobody can be asked: run on your own
};

class InstanceObject;

// Serves the interface while it lives, and gives the name back when it ends.
class InstanceService {
public:
    // Requests arrive on the thread that claims, from its event loop.
    explicit InstanceService(std::function<void(InstanceRequest)> handler);
    ~InstanceService();
    InstanceService(const InstanceService &) = delete;
    InstanceService &operator=(const InstanceService &) = delete;

    // Publishes the object and asks for the name, without queueing for it.
    InstanceClaim claim();
    // Why the last claim did not give the name (the bus's own words).
    QString failure() const { return failure_; }

private:
    std::unique_ptr<InstanceObject> object_;
    QString failure_;
    bool owned_ = false;
};

// Carries a request out in this process: the window requests natively, the
// dictation requests as the tray's events for the user interface, which
// applies the hotkey's rules to them.
void perform_instance_request(Shell &shell, InstanceRequest request);

}  // namespace orvik::native
