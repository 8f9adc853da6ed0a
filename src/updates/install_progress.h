#pragma once
// The "orvik:update-install-progress" payloads of one download: one per
// received chunk, except that with a known size a chunk that leaves the
// percentage where the previous event put it sends nothing.

#include <QJsonObject>

#include <cstdint>
#include <optional>

namespace orvik::native {

class InstallProgress {
public:
    // The payload to send for a chunk of `length` bytes, or nothing.
    std::optional<QJsonObject> on_chunk(std::int64_t length, std::optional<std::int64_t> total);

private:
    std::int64_t downloaded_ = 0;
    std::optional<std::int64_t> last_percent_;  // of the previous event, when it had a known size
};

// min(100, downloaded × 100 ÷ total), with a product that saturates.
std::int64_t progress_percent(std::int64_t downloaded, std::int64_t total);

}  // namespace orvik::native
