/*
 * Scripts a bridge for user-interface tests. on, answer and fail store one handler per command
 * name. invoke records the call, runs that handler at once and queues the reply on context_, so
 * the reply always arrives on a later turn of the event loop. launchAtLogin queues its reply the
 * same way, using either a scripted handler or an on/off switch kept in memory. Listeners are kept
 * by id, and send calls them synchronously.
 */
#include "tests/support/fake_bridge.h"

#include <QMetaObject>

namespace orvik::test {

void FakeBridge::on(const QString &command, Handler handler)
{
    // insert replaces an existing entry, so the last script given for a command wins.
    handlers_.insert(command, std::move(handler));
}

void FakeBridge::answer(const QString &command, const QJsonValue &result)
{
    on(command, [result](const QJsonObject &) -> bridge::Result { return result; });
}

void FakeBridge::fail(const QString &command, const QString &error)
{
    on(command, [error](const QJsonObject &) -> bridge::Result { return std::unexpected(error); });
}

QList<QJsonObject> FakeBridge::argsOf(const QString &command) const
{
    QList<QJsonObject> out;
    for (const Call &call : calls_) {
        if (call.name == command)
            out.append(call.args);
    }
    return out;
}

QStringList FakeBridge::commandNames() const
{
    QStringList out;
    for (const Call &call : calls_)
        out.append(call.name);
    return out;
}

void FakeBridge::send(const QString &event, const QJsonValue &payload)
{
    // Iterating a copy lets a handler unlisten itself or others while events are being delivered.
    // A listener removed during this send still receives this one event.
    const auto listeners = listeners_;  // a handler may unlisten
    for (const Listener &listener : listeners) {
        if (listener.event == event)
            listener.handler(payload);
    }
}

void FakeBridge::invoke(const QString &name, const QJsonObject &args, bridge::Reply reply)
{
    calls_.append({name, args});
    const auto it = handlers_.constFind(name);
    // The handler runs synchronously inside invoke with the given arguments. Only its result is
    // deferred. A command with no script answers JSON null.
    bridge::Result result = it == handlers_.constEnd() ? bridge::Result(QJsonValue(QJsonValue::Null)) : (*it)(args);
    // Like the real bridge, never answer before invoke has returned.
    QMetaObject::invokeMethod(
        &context_, [reply = std::move(reply), result = std::move(result)] { reply(result); }, Qt::QueuedConnection);
}

void FakeBridge::launchAtLogin(bridge::LaunchAtLogin action, bridge::LaunchAtLoginReply reply)
{
    launch_at_login_calls_.append(action);
    bridge::LaunchAtLoginResult result;
    if (launch_at_login_) {
        result = launch_at_login_(action);
    } else {
        // Without a script, Enable and Disable set the switch and Query leaves it alone. All three
        // answer with the switch's value afterwards: Enable answers true, then Query answers true.
        if (action != bridge::LaunchAtLogin::Query)
            launch_at_login_on_ = action == bridge::LaunchAtLogin::Enable;
        result = launch_at_login_on_;
    }
    QMetaObject::invokeMethod(
        &context_, [reply = std::move(reply), result = std::move(result)] { reply(result); }, Qt::QueuedConnection);
}

bridge::ListenerId FakeBridge::listen(const QString &event, bridge::EventHandler handler)
{
    // Ids start at 1 and only grow, so an id that has been unlistened is never given out again.
    const bridge::ListenerId id = next_listener_++;
    listeners_.insert(id, {event, std::move(handler)});
    return id;
}

void FakeBridge::unlisten(bridge::ListenerId id)
{
    listeners_.remove(id);
}

int FakeBridge::listenerCount(const QString &event) const
{
    int count = 0;
    // The comparison adds as 0 or 1.
    for (const Listener &listener : listeners_)
        count += listener.event == event;
    return count;
}

}  // namespace orvik::test
