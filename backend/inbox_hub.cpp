/*
 * Fans pushed messages out to each user's open streams. The hub mutex guards the user map and
 * stream count; each subscription's own mutex and condition variable guard its queue, so a
 * stream's writer thread blocks in `next` while `publish` and `close_all` feed it under the hub
 * lock. A stream keeps its slot until `unsubscribe`; closing alone frees nothing.
 */
#include "backend/inbox_hub.h"

#include <algorithm>

namespace orvik::backend {

InboxSubscription::Wait InboxSubscription::next(std::chrono::milliseconds timeout, std::string &out)
{
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wake-ups and messages queued before the wait began.
    ready_.wait_for(lock, timeout, [&] { return closed_ || !queue_.empty(); });
    // Closed is checked first, so messages still queued at shutdown are dropped.
    if (closed_)
        return Wait::closed;
    if (queue_.empty())
        return Wait::idle;
    out = std::move(queue_.front());
    queue_.pop_front();
    return Wait::message;
}

void InboxSubscription::deliver(const std::string &message)
{
    {
        std::lock_guard lock(mutex_);
        // Full at 64: the oldest message is dropped to make room.
        if (queue_.size() == max_queued)
            queue_.pop_front();
        queue_.push_back(message);
    }
    ready_.notify_all();
}

void InboxSubscription::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

std::shared_ptr<InboxSubscription> InboxHub::subscribe(const std::string &user_id)
{
    std::lock_guard lock(mutex_);
    // The limit counts the streams of all users together.
    if (count_ >= max_streams_)
        return nullptr;
    auto subscription = std::make_shared<InboxSubscription>();
    by_user_[user_id].push_back(subscription);
    ++count_;
    return subscription;
}

void InboxHub::unsubscribe(const std::shared_ptr<InboxSubscription> &subscription)
{
    std::lock_guard lock(mutex_);
    for (auto it = by_user_.begin(); it != by_user_.end(); ++it) {
        auto &list = it->second;
        const auto found = std::ranges::find(list, subscription);
        if (found == list.end())
            continue;
        list.erase(found);
        --count_;
        if (list.empty())
            by_user_.erase(it);
        return;
    }
}

std::size_t InboxHub::publish(const std::string &user_id, const std::string &message)
{
    std::lock_guard lock(mutex_);
    const auto it = by_user_.find(user_id);
    if (it == by_user_.end())
        return 0;
    for (const auto &subscription : it->second)
        subscription->deliver(message);
    return it->second.size();
}

void InboxHub::close_all()
{
    std::lock_guard lock(mutex_);
    for (auto &[user, list] : by_user_) {
        for (const auto &subscription : list)
            subscription->close();
    }
}

std::size_t InboxHub::open_streams() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace orvik::backend
