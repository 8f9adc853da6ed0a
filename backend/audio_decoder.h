#pragma once
// Turns an uploaded recording (WAV, WebM/Opus, Ogg/Opus) into 16 kHz mono
// 16-bit samples, entirely in memory.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace orvik::backend {

inline constexpr int recognition_sample_rate = 16000;

struct DecodedAudio {
    std::vector<std::int16_t> samples;  // 16 kHz, mono
    double seconds() const { return static_cast<double>(samples.size()) / recognition_sample_rate; }
};

struct DecodeError {
    enum class Kind { unreadable, too_long };
    Kind kind;
    std::string message;
};

// Decodes at most `max_seconds` of audio; a longer recording is refused
// rather than cut, so nothing the user said is silently dropped.
std::expected<DecodedAudio, DecodeError> decode_audio(std::span<const std::uint8_t> bytes, double max_seconds);

}  // namespace orvik::backend
