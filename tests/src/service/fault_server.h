#pragma once
// A misbehaving HTTP peer on loopback for the upload's failure paths: each
// connection it accepts is handed to a script that reads and writes raw
// bytes (part of a body, a reply cut short, nothing at all) and may hold the
// connection open until the server is destroyed. Connections are served one
// after another on the server's own thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace orvik::test {

class FaultServer;

// One accepted connection, as the script sees it. Reads give up, and
// `hold` returns, once the server is being destroyed.
class FaultConnection {
public:
    // The request line and headers, up to the blank line; empty when the
    // peer closed first.
    std::string read_head();
    // The value of the Content-Length header in `head`, or -1.
    static long content_length(const std::string &head);
    // Reads the head and a body of the length it announces; the head.
    std::string read_request();
    // Reads `count` bytes of the body (fewer when the peer closes).
    std::string read_bytes(std::size_t count);
    // False once the peer has gone.
    bool write(const std::string &bytes);
    // Writes `bytes` in `pieces` about equal parts, waiting `pace` before
    // each: a slow peer's own pace, not something a test waits on. Stops
    // once the peer has gone.
    bool write_slowly(const std::string &bytes, std::size_t pieces, std::chrono::milliseconds pace);
    // Keeps the connection open, silent, until the server stops.
    void hold();

private:
    friend class FaultServer;
    FaultConnection(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {}
    bool wait_readable();

    int fd_;
    int stop_fd_;
    std::string buffered_;  // read past the head
};

class FaultServer {
public:
    using Script = std::function<void(FaultConnection &)>;

    explicit FaultServer(Script script);
    ~FaultServer();
    FaultServer(const FaultServer &) = delete;
    FaultServer &operator=(const FaultServer &) = delete;

    int port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Connections whose script has run to the end.
    int served() const { return served_.load(); }

private:
    void serve();

    Script script_;
    int listen_fd_ = -1;
    int stop_fd_ = -1;  // an eventfd, readable once the server stops
    int port_ = 0;
    std::atomic<int> served_{0};
    std::thread thread_;
};

// A port on which connecting never completes within a connect limit: a
// listener whose one-place accept queue is already taken, so the kernel drops
// further handshakes.
class FullListener {
public:
    FullListener();
    ~FullListener();
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;

    int port() const { return port_; }

private:
    int listen_fd_ = -1;
    int queued_fd_ = -1;
    int port_ = 0;
};

}  // namespace orvik::test
