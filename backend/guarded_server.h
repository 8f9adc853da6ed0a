#pragma once
// The backend's HTTP server. Connections that have not yet sent a whole
// request header wait together in one poll loop instead of each holding a
// worker thread, so peers that stall or trickle bytes cannot take the
// workers from everyone else. A request header must arrive within a
// deadline, each peer address holds a bounded number of connections, and a
// body is read only up to the size its endpoint allows and at a minimum
// pace, whether it comes with a Content-Length or in chunks.

#include "backend/connection_limits.h"

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace orvik::backend {

// Why the body of the request being answered was not read to its end.
enum class BodyRefusal { none, too_large, too_slow };

class GuardedServer final : public httplib::Server {
public:
    // The largest body a request may carry, from its method, path and
    // headers (asked once its header has arrived).
    using BodyLimit = std::function<std::size_t(const httplib::Request &)>;

    GuardedServer(ConnectionLimits limits, BodyLimit body_limit);
    ~GuardedServer() override;
    GuardedServer(const GuardedServer &) = delete;
    GuardedServer &operator=(const GuardedServer &) = delete;

    // After binding: the library listens with a backlog of 5, too short for
    // a burst of connections, which then wait for retransmitted handshakes.
    void widen_listen_backlog();

    // For the error handler, on the thread answering a request: whether its
    // body was refused, and why. The library reports such a request as a
    // plain 400.
    static BodyRefusal current_body_refusal();

    class Gate;

private:
    bool process_and_close_socket(socket_t sock) override;

    std::shared_ptr<Gate> gate_;
};

}  // namespace orvik::backend
