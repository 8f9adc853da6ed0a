/*
 * Turns download chunks into progress payloads, keeping a running byte count and the last
 * percentage sent so that chunks which leave a known percentage unchanged are dropped.
 */
#include "src/updates/install_progress.h"

#include <algorithm>
#include <limits>

namespace orvik::native {

std::int64_t progress_percent(std::int64_t downloaded, std::int64_t total)
{
    std::int64_t product = 0;
    // A product beyond the int64 range saturates instead of wrapping; total must be positive,
    // which on_chunk checks. Example: 250 of 1000 bytes gives 25000 / 1000 = 25.
    if (__builtin_mul_overflow(downloaded, std::int64_t{100}, &product))
        product = std::numeric_limits<std::int64_t>::max();
    return std::min<std::int64_t>(100, product / total);
}

std::optional<QJsonObject> InstallProgress::on_chunk(std::int64_t length, std::optional<std::int64_t> total)
{
    downloaded_ += length;
    std::optional<std::int64_t> percent;
    if (total && *total > 0)
        percent = progress_percent(downloaded_, *total);
    // With an unknown or non-positive total, percent stays empty, so every such chunk is sent and
    // the remembered percentage is cleared.
    if (percent && last_percent_ == percent)
        return std::nullopt;
    last_percent_ = percent;
    return QJsonObject{
        {QStringLiteral("downloaded"), QJsonValue(static_cast<qint64>(downloaded_))},
        {QStringLiteral("total"), total ? QJsonValue(static_cast<qint64>(*total)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("percent"), percent ? QJsonValue(static_cast<qint64>(*percent)) : QJsonValue(QJsonValue::Null)},
    };
}

}  // namespace orvik::native
