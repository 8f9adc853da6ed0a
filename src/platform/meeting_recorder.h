#pragma once
// Recording of a meeting: the microphone and the system audio, each into
// its own 16 kHz WAV file, until stopped. No platform this program runs on
// offers it yet, so meeting capture is built without one; a platform that
// gains it supplies an implementation.

#include <QString>

#include <expected>

namespace orvik::platform {

class MeetingRecorder {
public:
    virtual ~MeetingRecorder() = default;
    virtual std::expected<void, QString> start(const QString &mic_path, const QString &system_path) = 0;
    virtual void stop() = 0;
};

}  // namespace orvik::platform
