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

// What the launch-at-login facility is asked to do.
enum class LaunchAtLogin { Query, Enable, Disable };
// Whether the app starts at login (after the change, for Enable and
// Disable), or why that could not be found out or changed.
using LaunchAtLoginResult = std::expected<bool, QString>;
using LaunchAtLoginReply = std::function<void(LaunchAtLoginResult)>;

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

    // Two facilities of the application shell that are not commands. The
    // command table is the contract of named commands with JSON arguments
    // that orvik-cli and the tests drive by name; the shell's launch-at-login
    // switch and its version are neither, and giving them typed methods here
    // keeps that table as it is while the compiler checks every caller.

    // Queries, turns on or turns off starting at login. `reply` is called
    // exactly once, later, on the calling thread, as invoke's is; the work
    // (a file written or removed) never runs on the calling thread.
    virtual void launchAtLogin(LaunchAtLogin action, LaunchAtLoginReply reply) = 0;

    // The running application's version ("0.5.1-beta"); a constant of the
    // build, so it is answered at once.
    virtual QString applicationVersion() const = 0;
};

// Builds the content of a native window from the user-interface layer:
// the window's label and the view query it was opened with ("" for the main
// view, "view=preview", "view=recording-indicator"). Supplied by the app so
// that the native layer never names a user-interface type.
using ViewFactory = std::function<QWidget *(const QString &label, const QString &query)>;

}  // namespace orvik::bridge
