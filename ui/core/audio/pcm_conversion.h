#pragma once
// Turning captured float samples into what the service takes for chunks:
// 16 kHz, 16-bit signed, mono WAV.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace orvik::ui {

inline constexpr int kTargetSampleRate = 16000;
inline constexpr int kWavHeaderLength = 44;

// Box-filter downsampling to 16 kHz; rates at or below 16 kHz pass through.
std::expected<std::vector<float>, QString> resampleTo16k(std::span<const float> samples, double sourceRate);

// Clamps to [-1, 1] and scales asymmetrically so both ends are reachable.
std::vector<std::int16_t> floatTo16Bit(std::span<const float> samples);

// A 44-byte little-endian PCM header followed by the samples.
std::expected<QByteArray, QString> encodeWav(std::span<const std::int16_t> samples, double sampleRate);

}  // namespace orvik::ui
