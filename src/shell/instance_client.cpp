#include "src/shell/instance_client.h"

#include "src/lib/app_identity.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <string_view>

namespace orvik::native {

static_assert(std::string_view(kInstanceBusName) == kBundleIdentifier);
static_assert(std::string_view(kInstanceInterface) == kBundleIdentifier);

QString instance_method(InstanceRequest request)
{
    switch (request) {
    case InstanceRequest::Toggle: return QStringLiteral("Toggle");
    case InstanceRequest::Start: return QStringLiteral("Start");
    case InstanceRequest::Stop: return QStringLiteral("Stop");
    case InstanceRequest::Show: return QStringLiteral("Show");
    case InstanceRequest::ShowHistory: return QStringLiteral("ShowHistory");
    case InstanceRequest::ShowSettings: return QStringLiteral("ShowSettings");
    }
    return {};
}

std::expected<void, QString> send_instance_request(InstanceRequest request, std::chrono::milliseconds limit)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::unexpected(
            QStringLiteral("cannot reach Orvik: no session bus (%1)").arg(bus.lastError().message()));
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kInstanceBusName), QString::fromLatin1(kInstanceObjectPath),
                                       QString::fromLatin1(kInstanceInterface), instance_method(request));
    const QDBusMessage answer = bus.call(call, QDBus::Block, static_cast<int>(limit.count()));
    if (answer.type() != QDBusMessage::ErrorMessage)
        return {};
    if (answer.errorName() == QLatin1StringView("org.freedesktop.DBus.Error.ServiceUnknown") ||
        answer.errorName() == QLatin1StringView("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return std::unexpected(QStringLiteral("Orvik is not running"));
    return std::unexpected(
        QStringLiteral("Orvik did not take the request %1: %2").arg(instance_method(request), answer.errorMessage()));
}

}  // namespace orvik::native
