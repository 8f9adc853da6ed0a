#pragma once
// Recognition with a small pool of engine instances: an instance serves one
// recognition at a time, so with a pool a long recording no longer holds up
// everyone else's. Instances are made on demand up to the pool's size (each
// carries its own model in memory); beyond that a recognition waits for one
// to come free.

#include "backend/recognizer.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvik::backend {

// One engine instance; never used by two threads at once.
class RecognitionEngine {
public:
    virtual ~RecognitionEngine() = default;
    virtual std::expected<std::string, std::string> recognize(std::span<const std::int16_t> samples) = 0;
};

using EngineFactory = std::function<std::expected<std::unique_ptr<RecognitionEngine>, std::string>()>;

class RecognizerPool final : public Recognizer {
public:
    // `first` (when given) is the pool's first instance, made by the caller
    // to find out early whether the engine works at all.
    RecognizerPool(std::string provider, std::string language, EngineFactory factory, std::size_t size,
                   std::unique_ptr<RecognitionEngine> first = nullptr);

    std::string provider() const override { return provider_; }
    std::string language() const override { return language_; }
    std::expected<std::string, std::string> recognize(std::span<const std::int16_t> samples) override;

    // Instances made so far.
    std::size_t instances() const;

private:
    std::expected<std::unique_ptr<RecognitionEngine>, std::string> take();
    void give_back(std::unique_ptr<RecognitionEngine> engine);

    const std::string provider_;
    const std::string language_;
    const EngineFactory factory_;
    const std::size_t size_;

    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<RecognitionEngine>> idle_;
    std::size_t made_ = 0;
};

}  // namespace orvik::backend
