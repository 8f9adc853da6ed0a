/*
 * Sends one request to the running instance over the session bus, loading libdbus by hand the
 * first time it is needed. LibDBus::get opens the library once per process and resolves every
 * function it uses. If any symbol is missing, the handle is closed and get returns null for that
 * call and every later one. send_instance_request opens a private session-bus connection, builds a
 * method call named by instance_method, blocks up to `limit` for the reply and turns bus errors
 * into text. Error wraps a DBusError so it is initialised before use and freed on every return
 * path.
 */
#include "src/shell/instance_client.h"

#include "src/lib/product_identity.h"

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace orvik::native {

// Fails the build if either name differs from the bundle identifier, so the caller and the served
// interface keep calling the same place.
static_assert(std::string_view(kInstanceBusName) == kBundleIdentifier);
static_assert(std::string_view(kInstanceInterface) == kBundleIdentifier);

namespace {

// libdbus is opened when a request is sent, not linked: orvik-cli's front
// then starts without it (and the system libraries it pulls in) for every
// subcommand that sends nothing. The pointers take the headers' own types.
struct LibDBus {
    // Set only when every pointer below resolved, so get uses it as the one success flag.
    void *handle = nullptr;
    decltype(&dbus_error_init) error_init = nullptr;
    decltype(&dbus_error_free) error_free = nullptr;
    decltype(&dbus_error_has_name) error_has_name = nullptr;
    decltype(&dbus_bus_get_private) bus_get_private = nullptr;
    decltype(&dbus_connection_set_exit_on_disconnect) set_exit_on_disconnect = nullptr;
    decltype(&dbus_connection_send_with_reply_and_block) send_with_reply_and_block = nullptr;
    decltype(&dbus_connection_close) connection_close = nullptr;
    decltype(&dbus_connection_unref) connection_unref = nullptr;
    decltype(&dbus_message_new_method_call) message_new_method_call = nullptr;
    decltype(&dbus_message_unref) message_unref = nullptr;

    static const LibDBus *get()
    {
        // The function-local static runs open exactly once and is thread-safe; a failed load is
        // cached too, so later calls return null without trying dlopen again.
        static const LibDBus library = open();
        return library.handle ? &library : nullptr;
    }

private:
    // Casts dlsym's void pointer to the exact function-pointer type and reports false on a missing
    // symbol, which stops the && chain in open at the first gap.
    template <typename F> static bool resolve(void *handle, F &function, const char *name)
    {
        function = reinterpret_cast<F>(::dlsym(handle, name));
        return function != nullptr;
    }

    static LibDBus open()
    {
        LibDBus d;
        // RTLD_NOW binds all of the library's symbols up front, so a broken install fails here
        // rather than midway through a call; RTLD_LOCAL keeps them out of the global namespace.
        void *handle = ::dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return d;
        // Short-circuits at the first failed lookup; the pointers left null never matter because
        // handle stays null and get hides the whole struct.
        const bool complete =
            resolve(handle, d.error_init, "dbus_error_init") && resolve(handle, d.error_free, "dbus_error_free") &&
            resolve(handle, d.error_has_name, "dbus_error_has_name") &&
            resolve(handle, d.bus_get_private, "dbus_bus_get_private") &&
            resolve(handle, d.set_exit_on_disconnect, "dbus_connection_set_exit_on_disconnect") &&
            resolve(handle, d.send_with_reply_and_block, "dbus_connection_send_with_reply_and_block") &&
            resolve(handle, d.connection_close, "dbus_connection_close") &&
            resolve(handle, d.connection_unref, "dbus_connection_unref") &&
            resolve(handle, d.message_new_method_call, "dbus_message_new_method_call") &&
            resolve(handle, d.message_unref, "dbus_message_unref");
        if (complete)
            d.handle = handle;
        else
            ::dlclose(handle);
        return d;
    }
};

// Holds a reference to the library, which must outlive it; the static inside get does.
struct Error {
    const LibDBus &d;
    DBusError error;
    explicit Error(const LibDBus &library) : d(library) { d.error_init(&error); }
    ~Error() { d.error_free(&error); }
    bool is(const char *name) const { return d.error_has_name(&error, name); }
    // libdbus leaves message null when no error was set; the empty string keeps the concatenations
    // in send_instance_request well-formed.
    std::string message() const { return error.message ? error.message : ""; }
};

}  // namespace

// These strings must match the slot names of the served object, because the bus dispatches calls
// by method name.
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
    // Reached only for a value outside the enumeration; the switch covers all six requests.
    return "";
}

std::expected<void, std::string> send_instance_request(InstanceRequest request, std::chrono::milliseconds limit)
{
    const LibDBus *d = LibDBus::get();
    if (!d)
        return std::unexpected(std::string("cannot reach Orvik: libdbus-1.so.3 could not be loaded"));
    // A private connection: a Qt process in the same address space keeps
    // its own shared one untouched, and closing this one ends nothing else.
    Error error(*d);
    // A private connection must be closed before its last unref, so the deleter closes first and
    // then releases.
    const auto close = [d](DBusConnection *connection) {
        d->connection_close(connection);
        d->connection_unref(connection);
    };
    std::unique_ptr<DBusConnection, decltype(close)> bus(d->bus_get_private(DBUS_BUS_SESSION, &error.error), close);
    if (!bus)
        return std::unexpected("cannot reach Orvik: no session bus (" + error.message() + ")");
    // Without this, libdbus would exit the whole process when the bus connection drops.
    d->set_exit_on_disconnect(bus.get(), false);
    const auto unref = [d](DBusMessage *message) { d->message_unref(message); };
    std::unique_ptr<DBusMessage, decltype(unref)> call(
        d->message_new_method_call(kInstanceBusName, kInstanceObjectPath, kInstanceInterface, instance_method(request)),
        unref);
    if (!call)
        return std::unexpected(std::string("cannot reach Orvik: out of memory"));
    // The limit is narrowed to int milliseconds for libdbus; the default of 5 s becomes 5000. A
    // null reply means the Error was filled in.
    std::unique_ptr<DBusMessage, decltype(unref)> answer(
        d->send_with_reply_and_block(bus.get(), call.get(), static_cast<int>(limit.count()), &error.error), unref);
    if (answer)
        return {};
    // Either name means nobody owns the bus name, so nothing is running to answer; any other
    // failure, such as a timeout, is reported with the bus's own message.
    if (error.is(DBUS_ERROR_SERVICE_UNKNOWN) || error.is(DBUS_ERROR_NAME_HAS_NO_OWNER))
        return std::unexpected(std::string("Orvik is not running"));
    return std::unexpected(std::string("Orvik did not take the request ") + instance_method(request) + ": " +
                           error.message());
}

}  // namespace orvik::native
