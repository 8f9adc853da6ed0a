/*
 * Serves HTTP on top of the library's server while keeping idle and half-sent connections off the
 * worker threads. Accepted sockets pass through GateQueue straight to Gate::admit, which caps them
 * per peer address and in total and adds them to a waiting list. One room thread polls that list,
 * gathers header bytes into each Connection's buffer and, once the header's blank line is seen,
 * hands the connection to a worker pool. The worker reads the request through a RequestStream,
 * which replays buffered bytes before reading the socket and holds the body to a size budget and a
 * pace deadline. The connection then goes back to waiting, lingers to drain, or is closed; the
 * waiting list, per-peer counts and running flags are shared under one mutex, and an eventfd wakes
 * the room whenever the list changes.
 */
#include "backend/guarded_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvik::backend {

namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

// Blank line ending a request header; finding it in a buffer is what moves a connection from the
// waiting room to a worker.
constexpr std::string_view header_end = "\r\n\r\n";
// Bytes taken per recv, both in the waiting room and while a request is read.
constexpr std::size_t read_size = 16 * 1024;
// After an answer that leaves part of a body unread, what the peer still
// sends is read and dropped for a moment, so that it receives the answer
// rather than a reset; a peer that keeps sending is cut off.
constexpr auto linger_time = std::chrono::seconds(2);
// A lingering connection that has drained more than this is dropped without waiting out
// linger_time.
constexpr std::size_t linger_bytes = 64 * 1024 * 1024;
// A chunked body's size is known only as it is read; its chunk framing may
// add this much to the bytes its endpoint allows.
constexpr std::size_t chunk_framing_allowance = 4096;

// Rounds up, so a deadline 0.2 ms away gives 1 rather than a busy 0; a past deadline gives 0 and
// anything beyond a minute is capped at 60000, so callers loop and recompute long waits.
int poll_timeout_ms(TimePoint deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Returns true as soon as poll reports any event, including error or hangup, so the following read
// or send decides what happened; EINTR and early returns forced by the 60 s cap just poll again.
bool wait_for(int fd, short events, TimePoint deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, poll_timeout_ms(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 && SteadyClock::now() >= deadline)
            return false;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// On failure returns an empty string and leaves port as it was.
std::string numeric_address(const sockaddr_storage &address, socklen_t length, int &port)
{
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr *>(&address), length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    port = std::atoi(service);
    return host;
}

// A short answer sent by the waiting room itself, which never blocks on a
// peer: whatever does not fit into the socket buffer at once is dropped.
void send_now(int fd, int status, const char *reason, const char *detail)
{
    // detail goes into the JSON unescaped; every caller here passes a fixed literal without
    // quotes.
    const std::string body = std::string(R"({"detail":")") + detail + "\"}";
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                              "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // MSG_DONTWAIT keeps the room thread from blocking and MSG_NOSIGNAL turns a closed peer into
    // an error rather than SIGPIPE; the result is ignored because the connection is closed or
    // lingers right after.
    [[maybe_unused]] const auto sent = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// One client connection between requests and while a request is served.
struct Connection {
    int fd = -1;
    std::string peer;
    int peer_port = 0;
    // Received and not yet read by a request.
    std::string buffer;
    // Requests already served on this connection, compared with the keep-alive maximum in serve.
    std::size_t requests = 0;
    // When the connection last began waiting for a request; the idle timeout runs from here until
    // header bytes arrive.
    TimePoint waiting_since;
    // Set when header bytes begin to arrive or leftover pipelined bytes exist; switches the
    // deadline to the header timeout.
    std::optional<TimePoint> header_started;
    // Set only while draining after an answer; overrides every other deadline.
    std::optional<TimePoint> linger_until;
    // Bytes read and discarded while lingering, checked against linger_bytes.
    std::size_t drained = 0;

    // The one deadline the room enforces, linger first, then header, then idle: with a 10 s header
    // timeout, a header begun at t=3 s expires at t=13 s however long the connection idled before.
    TimePoint deadline(const ConnectionLimits &limits) const
    {
        if (linger_until)
            return *linger_until;
        if (header_started)
            return *header_started + limits.header_timeout;
        return waiting_since + limits.idle_timeout;
    }
};
using ConnectionPtr = std::shared_ptr<Connection>;

}  // namespace

// Reads one request from a connection for the library: first what the
// waiting room already received, then the socket, holding the body to its
// size budget and deadline.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(Connection &connection, std::chrono::microseconds read_timeout,
                  std::chrono::microseconds write_timeout)
        : c_(connection), read_timeout_(read_timeout), write_timeout_(write_timeout)
    {
    }

    // Called once the header is parsed: from here on every byte read is
    // body, and no more than `limit` bytes of it are read.
    void begin_body(const httplib::Request &req, std::size_t limit, const ConnectionLimits &limits)
    {
        // Set even for a bodiless request, so reusable can tell a parsed header from a request
        // that never got this far.
        in_body_ = true;
        body_started_ = SteadyClock::now();
        grace_ = limits.body_grace;
        // At least 1 so that consumed_ / bytes_per_second_ in fill never divides by zero.
        bytes_per_second_ = std::max<std::size_t>(limits.body_bytes_per_second, 1);
        // Any Transfer-Encoding header counts as chunked; the chunk framing is read through read
        // as well, so the budget has to cover framing and data together.
        chunked_ = req.has_header("Transfer-Encoding");
        if (chunked_) {
            // With a limit of 1048576 this gives 1048576 + 65536 + 4096 = 1118208 bytes of chunked
            // stream.
            budget_ = limit + limit / 16 + chunk_framing_allowance;
        } else if (req.has_header("Content-Length")) {
            const std::string text = req.get_header_value("Content-Length");
            char *end = nullptr;
            errno = 0;
            // strtoull accepts a leading minus and wraps it, so that case is rejected explicitly;
            // an empty value, trailing text or overflow (ERANGE) are invalid too.
            const unsigned long long length = std::strtoull(text.c_str(), &end, 10);
            const bool valid = !text.empty() && errno == 0 && *end == '\0' && text.front() != '-';
            declared_ = valid ? length : 0;
            // An invalid length marks the stream failed, so the connection is never reused after
            // it.
            failed_ = !valid;
            // A body declared too large is refused before any of it is read.
            budget_ = valid && length <= limit ? length : 0;
            if (valid && length > limit)
                refusal_ = BodyRefusal::too_large;
        } else {
            // Neither a length nor chunks: the request has no body.
            no_body_ = true;
        }
    }

    BodyRefusal refusal() const { return refusal_; }

    // The request's body was read to its end and nothing went wrong: the
    // connection can carry another request.
    bool reusable() const
    {
        // Chunked bodies are never reused since their end is not tracked here; a Content-Length
        // body must be consumed exactly, or its unread rest would be parsed as the next request.
        // Without begin_body having run, in_body_ is false and the connection is not reused.
        return in_body_ && !failed_ && refusal_ == BodyRefusal::none && !chunked_ && consumed_ == declared_;
    }

    // Received bytes beyond this request (a pipelined next request).
    std::string leftover() const { return c_.buffer.substr(offset_); }

    bool is_readable() const override
    {
        // Buffered bytes count as readable without touching the socket, so a pipelined request
        // already in the buffer is not held up by poll.
        return offset_ < c_.buffer.size() || wait_for(c_.fd, POLLIN, SteadyClock::now() + read_timeout_);
    }

    bool is_writable() const override { return wait_for(c_.fd, POLLOUT, SteadyClock::now() + write_timeout_); }

    ssize_t read(char *ptr, std::size_t size) override
    {
        if (size == 0)
            return 0;
        // Reports end of stream at once, so nothing past the header is consumed for a request
        // without a body.
        if (no_body_)
            return 0;
        if (in_body_) {
            // Hitting the budget fails the read and marks the body too large unless already
            // refused; for an over-limit declared length budget_ is 0, so the very first body read
            // fails.
            if (consumed_ >= budget_) {
                if (refusal_ == BodyRefusal::none)
                    refusal_ = BodyRefusal::too_large;
                return -1;
            }
            // Never hands out more than the remaining budget, so bytes past this body stay in the
            // buffer for leftover.
            size = std::min<std::size_t>(size, budget_ - consumed_);
        }
        // Refills only when everything buffered was handed out, since fill discards the buffer.
        if (offset_ >= c_.buffer.size() && !fill())
            return -1;
        const std::size_t count = std::min(size, c_.buffer.size() - offset_);
        std::memcpy(ptr, c_.buffer.data() + offset_, count);
        offset_ += count;
        if (in_body_)
            consumed_ += count;
        return static_cast<ssize_t>(count);
    }

    // Sends without blocking and waits up to the write timeout whenever the socket buffer is full;
    // a timed-out wait or any other error returns -1 even after a partial send.
    ssize_t write(const char *ptr, std::size_t size) override
    {
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(c_.fd, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (!is_writable())
                    return -1;
            } else {
                return -1;
            }
        }
        return static_cast<ssize_t>(sent);
    }

    // Reports the address taken at admission instead of asking the socket again.
    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = c_.peer;
        port = c_.peer_port;
    }

    // Leaves ip and port untouched if getsockname fails.
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(c_.fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            ip = numeric_address(address, length, port);
    }

    socket_t socket() const override { return c_.fd; }

private:
    // Waits for more bytes (within the read timeout and, for a body, its
    // deadline) and appends them to the buffer.
    bool fill()
    {
        // Safe to discard because read calls fill only once every buffered byte has been taken.
        c_.buffer.clear();
        offset_ = 0;
        auto deadline = SteadyClock::now() + read_timeout_;
        // The body deadline grows with what has arrived: with a 5 s grace and 1000 bytes/s, a body
        // that has delivered 20000 bytes may continue until 25 s after it began.
        const auto body_deadline = body_started_ + grace_ + std::chrono::seconds(consumed_ / bytes_per_second_);
        if (in_body_ && body_deadline < deadline)
            deadline = body_deadline;
        for (;;) {
            if (!wait_for(c_.fd, POLLIN, deadline)) {
                // Only a wait that ended past the body deadline counts as too slow; a plain read
                // timeout just fails the stream.
                if (in_body_ && SteadyClock::now() >= body_deadline)
                    refusal_ = BodyRefusal::too_slow;
                failed_ = true;
                return false;
            }
            c_.buffer.resize(read_size);
            const ssize_t n = ::recv(c_.fd, c_.buffer.data(), read_size, MSG_DONTWAIT);
            // Shrinks back to what actually arrived so the buffer never holds unfilled bytes.
            c_.buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            if (n > 0)
                return true;
            // EAGAIN after poll reported readiness, or EINTR, polls again against the same
            // deadline.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            // n == 0 is the peer closing; that or any other error ends the stream.
            failed_ = true;
            return false;
        }
    }

    Connection &c_;
    const std::chrono::microseconds read_timeout_;
    const std::chrono::microseconds write_timeout_;
    // Position of the next unread byte in c_.buffer.
    std::size_t offset_ = 0;
    bool in_body_ = false;
    bool chunked_ = false;
    bool no_body_ = false;
    bool failed_ = false;
    // Content-Length as declared; reusable compares consumed_ with it.
    std::size_t declared_ = 0;
    // Most body bytes read will hand out: the declared length, 0 for an over-limit one, or the
    // chunked allowance.
    std::size_t budget_ = 0;
    std::size_t consumed_ = 0;
    TimePoint body_started_;
    std::chrono::milliseconds grace_{0};
    std::size_t bytes_per_second_ = 1;
    BodyRefusal refusal_ = BodyRefusal::none;
};

namespace {

// Lets current_body_refusal find the stream served on this worker thread; set only for the
// duration of process_request.
thread_local const RequestStream *current_stream = nullptr;

}  // namespace

// The waiting room (one thread polling every connection that is between
// requests or lingering after one) and the workers that serve requests.
class GuardedServer::Gate {
public:
    Gate(GuardedServer &server, ConnectionLimits limits, BodyLimit body_limit)
        : server_(server), limits_(limits), body_limit_(std::move(body_limit))
    {
    }

    // stop returns at once when not running, so this, the server's destructor and the queue's
    // shutdown may all call it.
    ~Gate() { stop(); }

    // Runs only once: a repeat call, or one after stop, does nothing because stopped_ stays set;
    // throws if the eventfd cannot be created.
    void start()
    {
        std::lock_guard lock(mutex_);
        if (running_ || stopped_)
            return;
        wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd_ < 0)
            throw std::runtime_error("could not create an event descriptor");
        running_ = true;
        // At least one worker even if the limits ask for none.
        workers_ = std::make_unique<httplib::ThreadPool>(std::max<std::size_t>(limits_.workers, 1));
        room_ = std::thread([this] { room_loop(); });
    }

    // Clearing running_ under the lock stops admit and serve from handing work back, and joining
    // the room before shutting the pool means nothing new is enqueued; serves still running see
    // running_ false, treat their request as last and close.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            if (!running_)
                return;
            running_ = false;
            stopped_ = true;
            wake();
        }
        room_.join();
        // Requests already under way finish; their connections then close.
        workers_->shutdown();
        // Whatever still waits or lingers is closed last, once no other thread can touch the list.
        std::lock_guard lock(mutex_);
        for (auto &c : waiting_)
            close_locked(*c);
        waiting_.clear();
        ::close(wake_fd_);
        wake_fd_ = -1;
    }

    // A connection the listener accepted.
    void admit(int fd)
    {
        // Disables Nagle's algorithm so short answers go out without delay.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        int port = 0;
        std::string peer;
        // If getpeername fails, peer stays empty and all such connections share one count.
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            peer = numeric_address(address, length, port);

        std::lock_guard lock(mutex_);
        // Sockets arriving after stop are closed at once.
        if (!running_) {
            ::close(fd);
            return;
        }
        // At the per-peer cap, that peer's longest-waiting connection is closed to make room; only
        // when none of its connections is waiting is the new one refused, and the zero entry
        // operator[] may have created is removed.
        if (open_per_peer_[peer] >= limits_.max_connections_per_peer && !evict_locked(&peer)) {
            if (open_per_peer_[peer] == 0)
                open_per_peer_.erase(peer);
            send_now(fd, 503, "Service Unavailable", "Too many connections from this address");
            ::close(fd);
            return;
        }
        // Over the total cap the oldest waiting connection of any peer is closed; if nothing is
        // waiting, the new one is admitted anyway.
        if (waiting_.size() >= limits_.max_waiting_connections)
            evict_locked(nullptr);
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        c->peer = std::move(peer);
        c->peer_port = port;
        c->waiting_since = SteadyClock::now();
        ++open_per_peer_[c->peer];
        waiting_.push_back(std::move(c));
        // Wakes the room so the new descriptor joins its next poll.
        wake();
    }

    static const RequestStream *current() { return current_stream; }

private:
    // Serves one request on a worker thread, then hands the connection back.
    void serve(const ConnectionPtr &c)
    {
        // The library server's own timeouts, read again for each request.
        const auto read_timeout =
            std::chrono::seconds(server_.read_timeout_sec_) + std::chrono::microseconds(server_.read_timeout_usec_);
        const auto write_timeout =
            std::chrono::seconds(server_.write_timeout_sec_) + std::chrono::microseconds(server_.write_timeout_usec_);
        RequestStream stream(*c, read_timeout, write_timeout);
        // With a keep-alive maximum of 5, the fifth request (requests == 4) is the last; a
        // stopping server makes every request the last.
        const bool last = c->requests + 1 >= server_.keep_alive_max_count_ || !running();
        bool closed_by_peer = false;
        // Published so current_body_refusal can see it while the library runs handlers on this
        // thread.
        current_stream = &stream;
        // The callback runs once the header is parsed and before any body is read, which is when
        // the endpoint's limit is asked.
        const bool answered = server_.process_request(stream, last, closed_by_peer, [&](httplib::Request &req) {
            stream.begin_body(req, body_limit_(req), limits_);
        });
        current_stream = nullptr;
        ++c->requests;
        // Pipelined bytes already received stay with the connection for its next request.
        c->buffer = stream.leftover();

        std::lock_guard lock(mutex_);
        // Reuse needs an answered request, no close by either side, a fully read body and a
        // running server.
        if (answered && !last && !closed_by_peer && stream.reusable() && running_) {
            c->waiting_since = SteadyClock::now();
            c->header_started.reset();
            // Leftover bytes mean the next request has begun, so its header timeout starts now
            // instead of the idle one.
            if (!c->buffer.empty())
                c->header_started = c->waiting_since;
            // A whole pipelined header is already buffered and poll would never report it, so it
            // goes straight back to a worker.
            if (c->buffer.find(header_end) != std::string::npos) {
                enqueue_locked(c);
                return;
            }
            waiting_.push_back(c);
            wake();
        } else if (answered && !stream.reusable() && running_) {
            linger_locked(c);
        } else {
            // Unanswered, last, closed by the peer or stopping: closed outright.
            close_locked(*c);
        }
    }

    bool running()
    {
        std::lock_guard lock(mutex_);
        return running_;
    }

    void room_loop()
    {
        // Rebuilt each round under the lock; polled keeps each Connection alive and aligned with
        // fds[i + 1] while the lock is released during poll.
        std::vector<pollfd> fds;
        std::vector<ConnectionPtr> polled;
        std::string scratch(read_size, '\0');
        for (;;) {
            // The poll waits until the nearest connection deadline, never more than a minute.
            TimePoint next = SteadyClock::now() + std::chrono::seconds(60);
            {
                std::lock_guard lock(mutex_);
                if (!running_)
                    return;
                // Expiry runs before the descriptors are gathered, so an expired connection is not
                // polled.
                expire_locked();
                // Slot 0 is always the eventfd, so admit, serve and linger can cut the wait short.
                fds.assign(1, pollfd{wake_fd_, POLLIN, 0});
                polled.clear();
                for (const auto &c : waiting_) {
                    fds.push_back(pollfd{c->fd, POLLIN, 0});
                    polled.push_back(c);
                    next = std::min(next, c->deadline(limits_));
                }
            }
            if (::poll(fds.data(), fds.size(), poll_timeout_ms(next)) < 0 && errno != EINTR)
                continue;
            if (fds[0].revents) {
                std::uint64_t count = 0;
                // Reading the eventfd resets its counter, however many wakes piled up.
                [[maybe_unused]] const auto n = ::read(wake_fd_, &count, sizeof count);
            }
            std::lock_guard lock(mutex_);
            for (std::size_t i = 1; i < fds.size(); ++i) {
                // A connection evicted by admit while the lock was released is already closed (fd
                // -1) and is skipped.
                if (fds[i].revents && polled[i - 1]->fd >= 0)
                    receive_locked(polled[i - 1], scratch);
            }
        }
    }

    // Reads what a waiting connection sent; passes it to a worker once its
    // header is whole.
    void receive_locked(const ConnectionPtr &c, std::string &scratch)
    {
        // A lingering connection's bytes are thrown away; it is closed when the peer finishes, on
        // a hard error, or after more than linger_bytes.
        if (c->linger_until) {
            const ssize_t n = ::recv(c->fd, scratch.data(), scratch.size(), MSG_DONTWAIT);
            if (n > 0)
                c->drained += static_cast<std::size_t>(n);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) || c->drained > linger_bytes)
                drop_locked(std::ranges::find(waiting_, c));
            return;
        }
        // Room for a header of exactly max_header_bytes plus its blank-line terminator.
        const std::size_t most = limits_.max_header_bytes + header_end.size();
        const std::size_t old_size = c->buffer.size();
        // With max_header_bytes 8192, most is 8196; with 8000 bytes buffered, at most 196 more are
        // read now, and a full buffer reads nothing.
        const std::size_t room = most > old_size ? std::min(most - old_size, read_size) : 0;
        ssize_t n = 0;
        if (room > 0) {
            c->buffer.resize(old_size + room);
            n = ::recv(c->fd, c->buffer.data() + old_size, room, MSG_DONTWAIT);
            c->buffer.resize(old_size + (n > 0 ? static_cast<std::size_t>(n) : 0));
            // A peer that closes or fails before its header is whole is dropped without an answer.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                drop_locked(std::ranges::find(waiting_, c));
                return;
            }
            // Nothing new yet: the connection keeps waiting.
            if (n < 0)
                return;
        }
        // The first bytes of a request switch its deadline from idle to header timeout.
        if (!c->header_started)
            c->header_started = SteadyClock::now();
        // Starting three bytes before the old end catches a terminator split across reads without
        // rescanning: with 100 bytes buffered before, the search starts at 97.
        const std::size_t search_from = old_size >= header_end.size() ? old_size - (header_end.size() - 1) : 0;
        const std::size_t end = c->buffer.find(header_end, search_from);
        // end is the header's length; one longer than max_header_bytes is not passed on even
        // though its end is visible.
        if (end != std::string::npos && end <= limits_.max_header_bytes) {
            waiting_.erase(std::ranges::find(waiting_, c));
            enqueue_locked(c);
        } else if (c->buffer.size() >= most) {
            send_now(c->fd, 431, "Request Header Fields Too Large", "Request header is too large");
            waiting_.erase(std::ranges::find(waiting_, c));
            linger_locked(c);
        }
    }

    // Handles every waiting connection whose deadline has passed, in one sweep per room round.
    void expire_locked()
    {
        const TimePoint now = SteadyClock::now();
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            const ConnectionPtr &c = *it;
            if (c->deadline(limits_) > now) {
                ++it;
            } else if (c->header_started && !c->linger_until) {
                send_now(c->fd, 408, "Request Timeout", "Request header took too long");
                // A copy keeps the connection alive, since c refers into the list element that
                // erase destroys.
                const ConnectionPtr kept = c;
                it = waiting_.erase(it);
                linger_locked(kept);
            } else {
                it = drop_locked(it);
            }
        }
    }

    // Closes the longest-waiting connection of `peer` (of anyone when null)
    // that is not being served; false when there is none.
    bool evict_locked(const std::string *peer)
    {
        // The front has waited longest, so find_if picks the oldest match; connections out with a
        // worker are not in waiting_ and cannot be chosen, while lingering ones can.
        const auto it =
            std::ranges::find_if(waiting_, [&](const ConnectionPtr &c) { return !peer || c->peer == *peer; });
        if (it == waiting_.end())
            return false;
        drop_locked(it);
        return true;
    }

    // Answers are out; stop sending and read what the peer still sends for
    // a moment before closing.
    void linger_locked(const ConnectionPtr &c)
    {
        ::shutdown(c->fd, SHUT_WR);
        // Releases the request buffer because lingering discards everything it reads.
        c->buffer.clear();
        c->buffer.shrink_to_fit();
        // This deadline now overrides the header and idle ones.
        c->linger_until = SteadyClock::now() + linger_time;
        waiting_.push_back(c);
        wake();
    }

    // Closes one entry and returns the iterator after it, for use inside loops over waiting_.
    std::list<ConnectionPtr>::iterator drop_locked(std::list<ConnectionPtr>::iterator it)
    {
        close_locked(**it);
        return waiting_.erase(it);
    }

    // Repeat calls do nothing once fd is -1; the peer's slot is released and its map entry removed
    // at zero, so the map holds only peers with open connections.
    void close_locked(Connection &c)
    {
        if (c.fd < 0)
            return;
        ::close(c.fd);
        c.fd = -1;
        if (const auto it = open_per_peer_.find(c.peer); it != open_per_peer_.end() && --it->second == 0)
            open_per_peer_.erase(it);
    }

    // The task holds its own shared pointer, so the connection outlives its removal from waiting_.
    void enqueue_locked(const ConnectionPtr &c)
    {
        workers_->enqueue([this, c] { serve(c); });
    }

    // Adds one to the eventfd counter; a failed write is ignored since a nonzero counter already
    // wakes the poll.
    void wake()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_fd_, &one, sizeof one);
    }

    GuardedServer &server_;
    const ConnectionLimits limits_;
    const BodyLimit body_limit_;

    std::mutex mutex_;
    // True from start until stop.
    bool running_ = false;
    // Keeps start from restarting a gate that was stopped.
    bool stopped_ = false;
    int wake_fd_ = -1;
    // In the order they started waiting: the front has waited longest.
    std::list<ConnectionPtr> waiting_;
    // Open connections per peer address, whether waiting, lingering or out with a worker; raised
    // in admit and lowered only in close_locked.
    std::map<std::string, std::size_t> open_per_peer_;
    std::thread room_;
    std::unique_ptr<httplib::ThreadPool> workers_;
};

namespace {

// The listener hands each accepted socket straight to the gate, on its own
// thread; the gate's workers do the serving.
class GateQueue final : public httplib::TaskQueue {
public:
    explicit GateQueue(std::shared_ptr<GuardedServer::Gate> gate) : gate_(std::move(gate)) {}
    // Runs each task immediately on the caller's thread instead of queueing it.
    void enqueue(std::function<void()> fn) override { fn(); }
    // Shutting the library's queue down stops the gate.
    void shutdown() override { gate_->stop(); }

private:
    // Shared ownership keeps the gate alive for as long as the queue.
    std::shared_ptr<GuardedServer::Gate> gate_;
};

}  // namespace

// Whenever the library asks for a task queue, the gate is started (later calls do nothing) and
// wrapped in a GateQueue that shares it.
GuardedServer::GuardedServer(ConnectionLimits limits, BodyLimit body_limit)
    : gate_(std::make_shared<Gate>(*this, limits, std::move(body_limit)))
{
    new_task_queue = [gate = gate_] {
        gate->start();
        return new GateQueue(gate);
    };
}

// Stops the gate before the base server goes away, because its workers call back into that server.
GuardedServer::~GuardedServer()
{
    gate_->stop();
}

// Calling listen again on an already listening socket only changes its backlog.
void GuardedServer::widen_listen_backlog()
{
    ::listen(svr_sock_, SOMAXCONN);
}

// Outside a request being served there is no stream, giving none.
BodyRefusal GuardedServer::current_body_refusal()
{
    const RequestStream *stream = Gate::current();
    return stream ? stream->refusal() : BodyRefusal::none;
}

// The socket stays open: the gate now owns it and closes it later.
bool GuardedServer::process_and_close_socket(socket_t sock)
{
    gate_->admit(sock);
    return true;
}

}  // namespace orvik::backend
