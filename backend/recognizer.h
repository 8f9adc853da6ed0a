#pragma once
// Speech recognition behind one small interface, so a better engine can take
// the place of the bundled one without touching the HTTP side.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace orvik::backend {

class Recognizer {
public:
    virtual ~Recognizer() = default;

    // Reported to clients as the transcription `provider`.
    virtual std::string provider() const = 0;
    // The language code of the speech this engine understands.
    virtual std::string language() const = 0;
    // Recognises 16 kHz mono samples; lower-case words separated by blanks.
    // Safe to call from several threads.
    virtual std::expected<std::string, std::string> recognize(std::span<const std::int16_t> samples) = 0;
};

}  // namespace orvik::backend
