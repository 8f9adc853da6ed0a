#pragma once
// The two ways the user interface waits for a native command: co_await in a
// coroutine, or a handler tied to a QObject that outlives the answer or not.

#include "bridge/bridge.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <optional>

namespace orvik::ui {

class BridgeCall {
public:
    BridgeCall(bridge::Bridge &bridge, QString name, QJsonObject args)
        : bridge_(bridge), name_(std::move(name)), args_(std::move(args))
    {
    }

    bool await_ready() const noexcept { return false; }

    // The bridge answers on this thread's event loop and never before invoke
    // has returned, so resuming from the reply is always safe.
    void await_suspend(std::coroutine_handle<> waiting)
    {
        bridge_.invoke(name_, args_, [this, waiting](bridge::Result result) {
            result_ = std::move(result);
            waiting.resume();
        });
    }

    bridge::Result await_resume() { return std::move(*result_); }

private:
    bridge::Bridge &bridge_;
    QString name_;
    QJsonObject args_;
    std::optional<bridge::Result> result_;
};

// co_await invokeCommand(bridge, "name", {...}) → the command's result.
inline BridgeCall invokeCommand(bridge::Bridge &bridge, QString name, QJsonObject args = {})
{
    return BridgeCall(bridge, std::move(name), std::move(args));
}

// One command whose answer only matters while `context` exists, as with
// QTimer::singleShot(ms, context, fn): once the context is destroyed the
// answer is dropped and `handler` never runs.
template <typename Handler>
void invoke(bridge::Bridge &bridge, const QString &name, const QJsonObject &args, const QObject *context,
            Handler handler)
{
    bridge.invoke(
        name, args,
        [context = QPointer<const QObject>(context), handler = std::move(handler)](bridge::Result result) mutable {
            if (context)
                handler(std::move(result));
        });
}

// A command whose failure changes nothing: nobody waits for its answer.
inline void invokeAndForget(bridge::Bridge &bridge, const QString &name, const QJsonObject &args = {})
{
    bridge.invoke(name, args, [](bridge::Result) {});
}

}  // namespace orvik::ui
