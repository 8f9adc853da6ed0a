#pragma once
// The native side of the bridge: commands go to the dispatcher, events come
// from the shell's event bus, launch at login goes to the shell's facility.

#include "bridge/bridge.h"

namespace orvik::native {

class CommandDispatcher;
class EventBus;
class Shell;

class NativeBridge final : public bridge::Bridge {
public:
    // Without a shell (a bare dispatcher in tests) launch at login answers
    // that it is not available.
    NativeBridge(CommandDispatcher &dispatcher, EventBus &events, Shell *shell = nullptr)
        : dispatcher_(dispatcher), events_(events), shell_(shell)
    {
    }

    void invoke(const QString &name, const QJsonObject &args, bridge::Reply reply) override;
    bridge::ListenerId listen(const QString &event, bridge::EventHandler handler) override;
    void unlisten(bridge::ListenerId id) override;
    void launchAtLogin(bridge::LaunchAtLogin action, bridge::LaunchAtLoginReply reply) override;
    QString applicationVersion() const override;

private:
    CommandDispatcher &dispatcher_;
    EventBus &events_;
    Shell *shell_;
};

}  // namespace orvik::native
