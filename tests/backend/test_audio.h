#pragma once
// Recordings for tests: WAV and Opus (WebM or Ogg) built in memory, and
// speech synthesised with flite.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvik::backend::testing {

// A sine tone of the given length at 16 kHz (something to decode, not speech).
std::vector<std::int16_t> tone(double seconds, int sample_rate = 16000);

// 16-bit PCM WAV bytes.
std::string wav_file(const std::vector<std::int16_t> &samples, int sample_rate, int channels = 1);

// Opus in a "webm" or "ogg" container, as a browser or the desktop recorder
// would send it. Input is 16 kHz mono.
std::string opus_file(const std::vector<std::int16_t> &samples, const std::string &container);

// `text` spoken by flite's "slt" voice as a 16 kHz WAV file, or nothing when
// flite is not installed.
std::optional<std::string> spoken_wav(const std::string &text);

// A tone encoded by the ffmpeg program into an Ogg file with `codec` at the
// given rate and channel count, or nothing when ffmpeg is not installed.
std::optional<std::string> ffmpeg_ogg_tone(const std::string &codec, int sample_rate, int channels, double seconds);

// The samples of a 16-bit mono WAV file (header skipped).
std::vector<std::int16_t> wav_samples(const std::string &wav);

}  // namespace orvik::backend::testing
