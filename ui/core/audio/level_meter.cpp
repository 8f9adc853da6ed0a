/*
 * Measures a block's RMS level in dBFS (samples all at 0.1 give -20 dB); isSilent compares it with
 * a threshold, so empty or all-zero blocks count as silent for any finite threshold.
 */
#include "ui/core/audio/level_meter.h"

#include <cmath>

namespace orvik::ui {

double levelDb(std::span<const float> samples)
{
    if (samples.empty())
        return -std::numeric_limits<double>::infinity();
    double sum = 0.0;
    for (const float s : samples)
        sum += static_cast<double>(s) * s;
    const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
    if (rms == 0.0)
        return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(rms);
}

bool isSilent(std::span<const float> samples, double thresholdDb)
{
    return levelDb(samples) < thresholdDb;
}

}  // namespace orvik::ui
