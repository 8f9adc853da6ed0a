#pragma once

#include <limits>
#include <span>

namespace orvik::ui {

inline constexpr double kSilentChunkThresholdDb = -50.0;

// RMS level in dBFS; minus infinity for no samples or pure silence.
double levelDb(std::span<const float> samples);

bool isSilent(std::span<const float> samples, double thresholdDb = kSilentChunkThresholdDb);

}  // namespace orvik::ui
