#include "src/lib/event_bus.h"

#include <QThread>

#include <vector>

namespace orvik::native {

void EventBus::emit_event(const QString &name, const QJsonValue &payload)
{
    // Always queued, so an event emitted inside a handler or a command never
    // re-enters the listener that caused it.
    QMetaObject::invokeMethod(
        this, [this, name, payload] { deliver(name, payload); }, Qt::QueuedConnection);
}

void EventBus::deliver(const QString &name, const QJsonValue &payload)
{
    // Copy first: a handler may subscribe or unsubscribe while we iterate.
    std::vector<std::pair<bridge::ListenerId, bridge::EventHandler>> targets;
    for (const auto &[id, listener] : listeners_) {
        if (listener.event == name)
            targets.emplace_back(id, listener.handler);
    }
    for (const auto &[id, handler] : targets) {
        if (listeners_.contains(id))
            handler(payload);
    }
}

bridge::ListenerId EventBus::listen(const QString &name, bridge::EventHandler handler)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const auto id = next_id_++;
    listeners_.emplace(id, Listener{name, std::move(handler)});
    return id;
}

void EventBus::unlisten(bridge::ListenerId id)
{
    listeners_.erase(id);
}

}  // namespace orvik::native
