#pragma once
// The caller's side of the one-instance interface: the names on the
// session bus and a request sent to the running Orvik. Built on libdbus
// alone, opened only when a request is sent, so orvik-cli's front sends one
// without loading Qt (a key bound to `orvik-cli toggle` answers at once)
// and starts its other subcommands without loading the bus library.

#include <chrono>
#include <expected>
#include <string>

namespace orvik::native {

// The bus name and the interface are the application id; the object path
// is the id with its dots turned into slashes.
inline constexpr char kInstanceBusName[] = "com.orvik.desktop";
inline constexpr char kInstanceInterface[] = "com.orvik.desktop";
inline constexpr char kInstanceObjectPath[] = "/com/orvik/desktop";

enum class InstanceRequest { Toggle, Start, Stop, Show, ShowHistory, ShowSettings };

// The method a request is called by on the bus ("Toggle", "ShowHistory").
const char *instance_method(InstanceRequest request);

// Sends a request to the process that owns the name and waits for its
// answer; the error text says why it did not arrive ("Orvik is not
// running" when nobody owns the name).
std::expected<void, std::string> send_instance_request(InstanceRequest request,
                                                       std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace orvik::native
