#pragma once
// The native side of the bridge: commands go to the dispatcher, events come
// from the shell's event bus.

#include "bridge/bridge.h"

namespace orvik::native {

class CommandDispatcher;
class EventBus;

class NativeBridge final : public bridge::Bridge {
public:
    NativeBridge(CommandDispatcher &dispatcher, EventBus &events) : dispatcher_(dispatcher), events_(events) {}

    void invoke(const QString &name, const QJsonObject &args, bridge::Reply reply) override;
    bridge::ListenerId listen(const QString &event, bridge::EventHandler handler) override;
    void unlisten(bridge::ListenerId id) override;

private:
    CommandDispatcher &dispatcher_;
    EventBus &events_;
};

}  // namespace orvik::native
