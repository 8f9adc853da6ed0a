#pragma once
// The one seam between the user-interface layer and the native layer.
// The user interface holds a Bridge and nothing else from the native side.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>

class QWidget;

namespace orvik::bridge {

// A command's outcome: its JSON result, or the exact error text.
using Result = std::expected<QJsonValue, QString>;
using Reply = std::function<void(Result)>;
using EventHandler = std::function<void(const QJsonValue &payload)>;
using ListenerId = std::uint64_t;

class Bridge {
public:
    virtual ~Bridge() = default;

    // Runs a command. `reply` is always called exactly once, on the thread
    // that called invoke (which must run a Qt event loop), and never before
    // invoke has returned.
    virtual void invoke(const QString &name, const QJsonObject &args, Reply reply) = 0;

    // Subscribes to an event; handlers run on the listening thread's loop.
    virtual ListenerId listen(const QString &event, EventHandler handler) = 0;
    virtual void unlisten(ListenerId id) = 0;
};

// Builds the content of a native window from the user-interface layer:
// the window's label and the view query it was opened with ("" for the main
// view, "view=preview", "view=recording-indicator"). Supplied by the app so
// that the native layer never names a user-interface type.
using ViewFactory = std::function<QWidget *(const QString &label, const QString &query)>;

}  // namespace orvik::bridge
