#include "src/lib/native_bridge.h"

#include "src/lib/app_identity.h"
#include "src/lib/command_dispatcher.h"
#include "src/lib/event_bus.h"
#include "src/lib/shell.h"
#include "src/lib/thread_handoff.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace orvik::native {
namespace {

bridge::LaunchAtLoginResult change_launch_at_login(platform::Autostart &autostart, bridge::LaunchAtLogin action)
{
    switch (action) {
    case bridge::LaunchAtLogin::Query: return autostart.is_enabled();
    case bridge::LaunchAtLogin::Enable: {
        auto done = autostart.enable();
        return done ? bridge::LaunchAtLoginResult(true) : std::unexpected(done.error());
    }
    case bridge::LaunchAtLogin::Disable: {
        auto done = autostart.disable();
        return done ? bridge::LaunchAtLoginResult(false) : std::unexpected(done.error());
    }
    }
    return std::unexpected(QStringLiteral("unknown launch-at-login request"));
}

// Hands `result` to `reply` on the thread `home` lives on, later; dropped
// when `home` is gone (the process is shutting down, nobody waits).
void answer_on(QPointer<QObject> home, bridge::LaunchAtLoginReply reply, bridge::LaunchAtLoginResult result)
{
    if (!home)
        return;
    handing_over();
    QMetaObject::invokeMethod(
        home.data(),
        [reply = std::move(reply), result = std::move(result)]() mutable {
            taken_over();
            reply(std::move(result));
        },
        Qt::QueuedConnection);
}

}  // namespace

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

void NativeBridge::launchAtLogin(bridge::LaunchAtLogin action, bridge::LaunchAtLoginReply reply)
{
    // Answers come back through the dispatcher's thread, which is the
    // caller's, as for commands.
    Q_ASSERT(QThread::currentThread() == dispatcher_.thread());
    QPointer<QObject> home(&dispatcher_);
    if (!shell_) {
        answer_on(home, std::move(reply), std::unexpected(QStringLiteral("launch at login is not available here")));
        return;
    }
    // The entry is a file: reading, writing and removing it wait on the
    // disk, so it happens on the blocking pool.
    platform::Autostart *autostart = &shell_->autostart();
    std::function<void()> task = [home, autostart, action, reply = std::move(reply)]() mutable {
        taken_over();
        answer_on(home, std::move(reply), change_launch_at_login(*autostart, action));
        handing_over();  // to whoever waits for the pool
    };
    handing_over();
    shell_->blocking_pool().start(std::move(task));
}

QString NativeBridge::applicationVersion() const
{
    return QString::fromLatin1(kVersion);
}

}  // namespace orvik::native
