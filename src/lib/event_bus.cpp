#include "src/lib/event_bus.h"

#include "src/lib/thread_handoff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <vector>

namespace orvik::native {
namespace {

// An event on its way to the bus's thread, built whole before it is posted.
class EmittedEvent final : public QEvent {
public:
    static QEvent::Type type()
    {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    EmittedEvent(QString name, QJsonValue payload) : QEvent(type()), name(std::move(name)), payload(std::move(payload))
    {
    }
    QString name;
    QJsonValue payload;
};

}  // namespace

void EventBus::emit_event(const QString &name, const QJsonValue &payload)
{
    // Always queued, so an event emitted inside a handler or a command never
    // re-enters the listener that caused it.
    auto *event = new EmittedEvent(name, payload);
    handing_over();
    QCoreApplication::postEvent(this, event);
}

bool EventBus::event(QEvent *event)
{
    taken_over();
    if (event->type() != EmittedEvent::type())
        return QObject::event(event);
    auto *emitted = static_cast<EmittedEvent *>(event);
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
