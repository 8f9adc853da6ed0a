/*
 * Plays scripted, misbehaving HTTP peers on loopback for tests. FaultServer binds a listening
 * socket on a port the kernel picks. Its own thread then accepts connections one at a time, runs
 * the script on each as a FaultConnection and closes the socket afterwards. One eventfd, shared by
 * the server and each of its connections, is the stop signal: the destructor makes it readable,
 * which ends the accept loop and wakes any read or hold that is blocked, so the join cannot hang
 * on a script that waits for bytes. FullListener instead fills its own accept queue, so that later
 * connects stall.
 */
#include "tests/src/service/fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace orvik::test {
namespace {

// A listening socket on 127.0.0.1 with a free port.
int listen_on_loopback(int backlog, int &port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address has port 0, so bind takes a free port, and getsockname reads back which one it
    // was.
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("listening on loopback failed");
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

bool FaultConnection::wait_readable()
{
    // Waiting on both descriptors lets the stop signal cut short a read that would otherwise block
    // for good.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    // False once stop is signalled, even when data is also waiting, so a script stops reading
    // while the server is being destroyed.
    return (fds[1].revents & POLLIN) == 0;
}

std::string FaultConnection::read_head()
{
    // Bytes left over from an earlier read come first; the member is cleared because a moved-from
    // string has no promised contents.
    std::string data = std::move(buffered_);
    buffered_.clear();
    for (;;) {
        if (const auto end = data.find("\r\n\r\n"); end != std::string::npos) {
            // Whatever followed the blank line is the start of the body and is kept for
            // read_bytes.
            buffered_ = data.substr(end + 4);
            return data.substr(0, end + 4);
        }
        if (!wait_readable())
            return {};
        char chunk[4096];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        // Zero means the peer closed; a partial head is dropped and the empty string reports it.
        if (n <= 0)
            return {};
        data.append(chunk, static_cast<std::size_t>(n));
    }
}

long FaultConnection::content_length(const std::string &head)
{
    // The leading CRLF anchors the match to the start of a header line, so the request line or
    // another header's value cannot match; strncasecmp makes the name match in any case.
    static constexpr char kName[] = "\r\ncontent-length:";
    for (std::size_t at = 0; at + sizeof kName - 1 <= head.size(); ++at) {
        if (strncasecmp(head.c_str() + at, kName, sizeof kName - 1) == 0)
            return std::strtol(head.c_str() + at + sizeof kName - 1, nullptr, 10);
    }
    return -1;
}

std::string FaultConnection::read_request()
{
    const std::string head = read_head();
    // The body is read and thrown away; a length of 0 or a missing header (-1) reads nothing more.
    if (const long length = content_length(head); length > 0)
        read_bytes(static_cast<std::size_t>(length));
    return head;
}

std::string FaultConnection::read_bytes(std::size_t count)
{
    // Body bytes already buffered with the head are used first, at most `count` of them.
    std::string data = buffered_.substr(0, count);
    buffered_.erase(0, data.size());
    while (data.size() < count) {
        if (!wait_readable())
            break;
        char chunk[4096];
        // It never asks for more than is still missing, so bytes beyond `count` stay in the
        // socket.
        const ssize_t n = recv(fd_, chunk, std::min(sizeof chunk, count - data.size()), 0);
        if (n <= 0)
            break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    return data;
}

bool FaultConnection::write(const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool FaultConnection::write_slowly(const std::string &bytes, std::size_t pieces, std::chrono::milliseconds pace)
{
    // Ceiling division: 10 bytes in 3 pieces gives pieces of 4, sent as 4, 4 and 2; the max keeps
    // the step at 1 or more.
    const std::size_t size = std::max<std::size_t>(1, (bytes.size() + pieces - 1) / pieces);
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        // The pause comes before every piece, the first one included.
        std::this_thread::sleep_for(pace);
        if (!write(bytes.substr(at, size)))
            return false;
    }
    return true;
}

void FaultConnection::hold()
{
    // Only the stop signal is watched, so a peer that closes does not end the hold.
    pollfd stop{stop_fd_, POLLIN, 0};
    while (poll(&stop, 1, -1) < 0 && errno == EINTR) {
    }
}

FaultServer::FaultServer(Script script) : script_(std::move(script))
{
    listen_fd_ = listen_on_loopback(16, port_);
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    // The thread starts last because serve uses both descriptors set above.
    thread_ = std::thread([this] { serve(); });
}

FaultServer::~FaultServer()
{
    const std::uint64_t one = 1;
    // The eventfd is never read, so it stays readable and wakes the accept loop and any running
    // script alike.
    [[maybe_unused]] const ssize_t n = ::write(stop_fd_, &one, sizeof one);
    // Joining before closing means the thread never polls a closed descriptor.
    thread_.join();
    close(listen_fd_);
    close(stop_fd_);
}

void FaultServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN)
            return;
        const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        FaultConnection connection(fd, stop_fd_);
        script_(connection);
        // Counted only after the script returns, so served() reports finished scripts.
        ++served_;
        close(fd);
    }
}

FullListener::FullListener()
{
    listen_fd_ = listen_on_loopback(0, port_);
    // With a backlog of 0 the queue holds one finished handshake; this
    // connection takes that place and is never accepted.
    queued_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    // On loopback, connect returns as soon as the handshake is queued, even though nothing ever
    // accepts.
    if (connect(queued_fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("filling the accept queue failed");
}

FullListener::~FullListener()
{
    close(queued_fd_);
    close(listen_fd_);
}

}  // namespace orvik::test
