#pragma once
// Native events to every listener. emit_event may be called from any thread;
// handlers always run on the thread of the bus (the main thread).

#include "bridge/bridge.h"

#include <QHash>
#include <QObject>

#include <map>

namespace orvik::native {

class EventBus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void emit_event(const QString &name, const QJsonValue &payload);
    bridge::ListenerId listen(const QString &name, bridge::EventHandler handler);
    void unlisten(bridge::ListenerId id);

protected:
    bool event(QEvent *event) override;

private:
    void deliver(const QString &name, const QJsonValue &payload);

    struct Listener {
        QString event;
        bridge::EventHandler handler;
    };
    std::map<bridge::ListenerId, Listener> listeners_;  // ordered: listeners hear events in subscription order
    bridge::ListenerId next_id_ = 1;
};

}  // namespace orvik::native
