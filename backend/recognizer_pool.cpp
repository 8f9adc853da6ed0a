/*
 * Lends engine instances out one recognition at a time, making new ones through the factory while
 * fewer than `size_` exist. `made_` counts instances made or being made and `idle_` holds free
 * ones; both change only under `mutex_`, and `returned_` wakes waiters when an instance comes back
 * or a failed load frees a slot.
 */
#include "backend/recognizer_pool.h"

#include <algorithm>

namespace orvik::backend {

RecognizerPool::RecognizerPool(std::string provider, std::string language, EngineFactory factory, std::size_t size,
                               std::unique_ptr<RecognitionEngine> first)
    : provider_(std::move(provider)), language_(std::move(language)), factory_(std::move(factory)),
      size_(std::max<std::size_t>(size, 1))
{
    if (first) {
        idle_.push_back(std::move(first));
        made_ = 1;
    }
}

std::size_t RecognizerPool::instances() const
{
    std::lock_guard lock(mutex_);
    return made_;
}

std::expected<std::unique_ptr<RecognitionEngine>, std::string> RecognizerPool::take()
{
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [this] { return !idle_.empty() || made_ < size_; });
    if (!idle_.empty()) {
        auto engine = std::move(idle_.back());
        idle_.pop_back();
        return engine;
    }
    // Loading a model takes a while: the count is taken first, and the
    // others carry on meanwhile.
    ++made_;
    lock.unlock();
    auto made = factory_();
    if (!made) {
        lock.lock();
        --made_;
        // The freed slot lets one waiter try the factory again.
        returned_.notify_one();
    }
    return made;
}

void RecognizerPool::give_back(std::unique_ptr<RecognitionEngine> engine)
{
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(engine));
    }
    returned_.notify_one();
}

std::expected<std::string, std::string> RecognizerPool::recognize(std::span<const std::int16_t> samples)
{
    auto engine = take();
    if (!engine)
        return std::unexpected(engine.error());
    // Back to the pool however the recognition ends.
    struct GiveBack {
        RecognizerPool &pool;
        std::unique_ptr<RecognitionEngine> &engine;
        // Runs on return and on exception alike, so the engine goes back even if recognize throws.
        ~GiveBack() { pool.give_back(std::move(engine)); }
    } give_back_later{*this, *engine};
    return (*engine)->recognize(samples);
}

}  // namespace orvik::backend
