#pragma once
// Open inbox streams per user, and delivery of pushed dictations to them.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvik::backend {

// One open stream's queue of messages still to be written.
class InboxSubscription {
public:
    enum class Wait { message, idle, closed };

    // Waits up to `timeout` for the next message (stored in `out`).
    Wait next(std::chrono::milliseconds timeout, std::string &out);

private:
    friend class InboxHub;
    // A stream that stops reading loses its oldest messages, not the server's
    // memory.
    static constexpr std::size_t max_queued = 64;

    void deliver(const std::string &message);
    void close();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> queue_;
    bool closed_ = false;
};

class InboxHub {
public:
    explicit InboxHub(std::size_t max_streams) : max_streams_(max_streams) {}

    // A new stream for the user, or null when the server already holds as
    // many streams as it allows.
    std::shared_ptr<InboxSubscription> subscribe(const std::string &user_id);
    void unsubscribe(const std::shared_ptr<InboxSubscription> &subscription);

    // Queues the message on each of the user's open streams; returns how many.
    std::size_t publish(const std::string &user_id, const std::string &message);

    // Ends every stream (server shutdown).
    void close_all();

    std::size_t open_streams() const;

private:
    const std::size_t max_streams_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::shared_ptr<InboxSubscription>>> by_user_;
    std::size_t count_ = 0;
};

}  // namespace orvik::backend
