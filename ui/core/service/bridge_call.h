#pragma once
// co_await form of Bridge::invoke, so user-interface flows read top to bottom.

#include "bridge/bridge.h"

#include <QJsonObject>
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

}  // namespace orvik::ui
