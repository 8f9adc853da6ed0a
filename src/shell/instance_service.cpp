/*
 * Serves the single-instance interface on the session bus and carries out its requests.
 * InstanceService::claim exports an InstanceObject, whose scriptable slots become the bus methods,
 * then asks for the well-known name without queueing or replacement. Each slot forwards its
 * request to the handler given at construction. The destructor withdraws the object and gives the
 * name back only if claim obtained it. perform_instance_request maps each request to a window
 * action or to a tray-action event for the user interface.
 */
#include "src/shell/instance_service.h"

#include "bridge/event_table.h"
#include "src/lib/shell.h"
#include "src/shell/tray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QLoggingCategory>
#include <QObject>

// Used only for the debug line logged per request.
Q_LOGGING_CATEGORY(lcInstance, "orvik.native.instance")

namespace orvik::native {

// The object on the bus: each scriptable slot is one method of the
// interface, answered once the request has been handed on.
class InstanceObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvik.desktop")
public:
    explicit InstanceObject(std::function<void(InstanceRequest)> handler) : handler_(std::move(handler)) {}

public Q_SLOTS:
    // Slot names are the method names instance_method produces, so renaming one breaks callers;
    // the bus reply goes out once the handler returns.
    Q_SCRIPTABLE void Toggle() { handler_(InstanceRequest::Toggle); }
    Q_SCRIPTABLE void Start() { handler_(InstanceRequest::Start); }
    Q_SCRIPTABLE void Stop() { handler_(InstanceRequest::Stop); }
    Q_SCRIPTABLE void Show() { handler_(InstanceRequest::Show); }
    Q_SCRIPTABLE void ShowHistory() { handler_(InstanceRequest::ShowHistory); }
    Q_SCRIPTABLE void ShowSettings() { handler_(InstanceRequest::ShowSettings); }

private:
    std::function<void(InstanceRequest)> handler_;
};

InstanceService::InstanceService(std::function<void(InstanceRequest)> handler)
    : object_(std::make_unique<InstanceObject>(std::move(handler)))
{
}

InstanceService::~InstanceService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no connected bus there is nothing to withdraw.
    if (!bus.isConnected())
        return;
    bus.unregisterObject(QString::fromLatin1(kInstanceObjectPath));
    // Gated by owned_, so a process that lost the claim never releases a name another process
    // holds.
    if (owned_)
        bus.unregisterService(QString::fromLatin1(kInstanceBusName));
}

InstanceClaim InstanceService::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        failure_ = bus.lastError().message();
        return InstanceClaim::NoSessionBus;
    }
    // The object goes up before the name: a request sent the moment the
    // name is ours finds it. Calls wait in this thread's event queue until
    // its loop runs.
    const QString path = QString::fromLatin1(kInstanceObjectPath);
    // ExportScriptableSlots publishes only the Q_SCRIPTABLE slots, the six request methods.
    if (!bus.registerObject(path, object_.get(), QDBusConnection::ExportScriptableSlots)) {
        failure_ = QStringLiteral("could not publish %1: %2").arg(path, bus.lastError().message());
        return InstanceClaim::NoSessionBus;
    }
    // DontQueueService makes the request fail at once instead of waiting in line for the name;
    // DontAllowReplacement keeps a later process from taking it over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        QString::fromLatin1(kInstanceBusName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owned_ = true;
        failure_.clear();
        return InstanceClaim::Owned;
    }
    // The name was not obtained, so the object is withdrawn and a later claim can publish it
    // again.
    bus.unregisterObject(path);
    // An invalid reply means the bus daemon gave no usable answer, which is treated like having no
    // bus at all.
    if (!reply.isValid()) {
        failure_ = reply.error().message();
        return InstanceClaim::NoSessionBus;
    }
    failure_ = QStringLiteral("%1 is owned by another process").arg(QString::fromLatin1(kInstanceBusName));
    return InstanceClaim::OwnedElsewhere;
}

void perform_instance_request(Shell &shell, InstanceRequest request)
{
    const QString tray_action = QString::fromLatin1(bridge::events::kTrayAction);
    switch (request) {
    // Dictation requests are not carried out here; the user interface receives them as tray-action
    // events.
    case InstanceRequest::Toggle: shell.emit_event(tray_action, QStringLiteral("toggle-recording")); break;
    case InstanceRequest::Start: shell.emit_event(tray_action, QStringLiteral("start-recording")); break;
    case InstanceRequest::Stop: shell.emit_event(tray_action, QStringLiteral("stop-recording")); break;
    case InstanceRequest::Show: show_main_window(shell); break;
    case InstanceRequest::ShowHistory:
        // The window is shown first so the view that handles the event is on screen.
        show_main_window(shell);
        shell.emit_event(tray_action, QStringLiteral("view-history"));
        break;
    case InstanceRequest::ShowSettings:
        show_main_window(shell);
        shell.emit_event(tray_action, QStringLiteral("view-settings"));
        break;
    }
    qCDebug(lcInstance) << "request from the bus:" << instance_method(request);
}

}  // namespace orvik::native

#include "instance_service.moc"
