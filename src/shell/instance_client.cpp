#include "src/shell/instance_client.h"

#include "src/lib/product_identity.h"

#include <dbus/dbus.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace orvik::native {

static_assert(std::string_view(kInstanceBusName) == kBundleIdentifier);
static_assert(std::string_view(kInstanceInterface) == kBundleIdentifier);

namespace {

struct Error {
    DBusError error;
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    bool is(const char *name) const { return dbus_error_has_name(&error, name); }
    std::string message() const { return error.message ? error.message : ""; }
};

struct ConnectionCloser {
    void operator()(DBusConnection *connection) const
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};

struct MessageUnref {
    void operator()(DBusMessage *message) const { dbus_message_unref(message); }
};

}  // namespace

const char *instance_method(InstanceRequest request)
{
    switch (request) {
    case InstanceRequest::Toggle: return "Toggle";
    case InstanceRequest::Start: return "Start";
    case InstanceRequest::Stop: return "Stop";
    case InstanceRequest::Show: return "Show";
    case InstanceRequest::ShowHistory: return "ShowHistory";
    case InstanceRequest::ShowSettings: return "ShowSettings";
    }
    return "";
}

std::expected<void, std::string> send_instance_request(InstanceRequest request, std::chrono::milliseconds limit)
{
    // A private connection: a Qt process in the same address space keeps
    // its own shared one untouched, and closing this one ends nothing else.
    Error error;
    std::unique_ptr<DBusConnection, ConnectionCloser> bus(dbus_bus_get_private(DBUS_BUS_SESSION, &error.error));
    if (!bus)
        return std::unexpected("cannot reach Orvik: no session bus (" + error.message() + ")");
    dbus_connection_set_exit_on_disconnect(bus.get(), false);
    std::unique_ptr<DBusMessage, MessageUnref> call(dbus_message_new_method_call(
        kInstanceBusName, kInstanceObjectPath, kInstanceInterface, instance_method(request)));
    if (!call)
        return std::unexpected(std::string("cannot reach Orvik: out of memory"));
    std::unique_ptr<DBusMessage, MessageUnref> answer(dbus_connection_send_with_reply_and_block(
        bus.get(), call.get(), static_cast<int>(limit.count()), &error.error));
    if (answer)
        return {};
    if (error.is(DBUS_ERROR_SERVICE_UNKNOWN) || error.is(DBUS_ERROR_NAME_HAS_NO_OWNER))
        return std::unexpected(std::string("Orvik is not running"));
    return std::unexpected(std::string("Orvik did not take the request ") + instance_method(request) + ": " +
                           error.message());
}

}  // namespace orvik::native
