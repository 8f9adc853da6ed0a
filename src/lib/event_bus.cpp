#include "src/lib/event_bus.h"

#include "src/lib/thread_handoff.h"

#include <QThread>

#include <vector>

namespace orvik::native {
namespace {

// An event on its way to the bus's thread.
struct Emitted {
    QString name;
    QJsonValue payload;
};

}  // namespace

void EventBus::emit_event(const QString &name, const QJsonValue &payload)
{
    // Always queued, so an event emitted inside a handler or a command never
    // re-enters the listener that caused it.
    post_carried(this, Emitted{name, payload});
}

bool EventBus::event(QEvent *event)
{
    auto *emitted = carried<Emitted>(event);
    if (!emitted)
        return QObject::event(event);
    deliver(emitted->name, emitted->payload);
    return true;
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
