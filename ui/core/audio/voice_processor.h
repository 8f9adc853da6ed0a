#pragma once
// Cleans the microphone signal the way a call does: noise suppression, echo
// cancellation and automatic gain, on 10 ms frames.

#include <QString>

#include <expected>
#include <memory>
#include <span>
#include <vector>

namespace orvik::ui {

class VoiceProcessor {
public:
    // Supported rates: 8, 16, 32 and 48 kHz.
    static std::expected<std::unique_ptr<VoiceProcessor>, QString> create(int sampleRate);
    ~VoiceProcessor();

    // Processes whole 10 ms frames and keeps any remainder for the next call,
    // so the output is the input delayed by less than one frame.
    std::vector<float> process(std::span<const float> samples);
    // The samples still held back (unprocessed), when the input ends.
    std::vector<float> flush();

private:
    struct Impl;
    explicit VoiceProcessor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvik::ui
