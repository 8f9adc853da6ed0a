#include "src/lib/native_bridge.h"

#include "src/lib/command_dispatcher.h"
#include "src/lib/event_bus.h"

namespace orvik::native {

void NativeBridge::invoke(const QString &name, const QJsonObject &args, bridge::Reply reply)
{
    dispatcher_.dispatch(name, args, std::move(reply));
}

bridge::ListenerId NativeBridge::listen(const QString &event, bridge::EventHandler handler)
{
    return events_.listen(event, std::move(handler));
}

void NativeBridge::unlisten(bridge::ListenerId id)
{
    events_.unlisten(id);
}

}  // namespace orvik::native
