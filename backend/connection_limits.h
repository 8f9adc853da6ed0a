#pragma once
// How the HTTP server treats connections: workers, deadlines and caps.

#include <chrono>
#include <cstddef>

namespace orvik::backend {

struct ConnectionLimits {
    // Threads that serve requests; an open inbox stream holds one for as
    // long as it lasts.
    std::size_t workers = 64;
    // How long a connection may sit without starting a request.
    std::chrono::milliseconds idle_timeout{3000};
    // How long a request line and its headers may take from their first byte.
    std::chrono::milliseconds header_timeout{10000};
    std::size_t max_header_bytes = 64 * 1024;
    // Open connections per peer address. At the limit a new connection
    // takes the place of that peer's longest-waiting one that has not sent a
    // whole header; when there is none it is refused.
    std::size_t max_connections_per_peer = 64;
    // Connections waiting for a header, all peers together.
    std::size_t max_waiting_connections = 1024;
    // A body may take this long, plus one second for each
    // `body_bytes_per_second` bytes it carries.
    std::chrono::milliseconds body_grace{10000};
    std::size_t body_bytes_per_second = 16 * 1024;
};

}  // namespace orvik::backend
