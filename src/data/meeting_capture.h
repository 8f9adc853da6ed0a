#pragma once
// The process-wide meeting capture state machine and its four commands.
// Start prepares the meeting folder and hands the two files to the
// platform's recorder; without one (every platform today) it ends in the
// error state with the not-wired text.

#include "bridge/bridge.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace orvik::platform {
class MeetingRecorder;
}

namespace orvik::native {

class CommandDispatcher;

enum class CaptureState { Idle, Recording, Error };

// "idle", "recording" or "error".
QString capture_state_name(CaptureState state);

inline constexpr char kMeetingCaptureNotWired[] =
    "Meeting capture is not yet wired on this platform. See docs/MEETINGS_SETUP.md for the per-platform setup "
    "status.";

class MeetingCapture {
public:
    using Clock = std::function<qint64()>;  // whole seconds since 1970

    // `recorder` may be null: no recording facility on this platform.
    explicit MeetingCapture(platform::MeetingRecorder *recorder = nullptr, Clock clock = {});

    bridge::Result start();                // StartCaptureResponse
    bridge::Result stop();                 // StopCaptureResponse
    QJsonObject status() const;            // MeetingCaptureStatus

private:
    struct Machine {
        CaptureState state = CaptureState::Idle;
        std::optional<QString> started_at;
        std::optional<QString> mic_path;
        std::optional<QString> system_path;
        std::optional<QString> error_reason;
        std::uint32_t sample_rate_hz = 16000;
        std::optional<QString> meeting_dir;
        std::uint64_t mic_samples_written = 0;
        std::uint64_t system_samples_written = 0;
    };

    platform::MeetingRecorder *recorder_;
    Clock clock_;
    mutable std::mutex mutex_;
    Machine machine_;
};

// The one machine of this process, created on first use.
MeetingCapture &process_meeting_capture();

void register_meeting_capture_commands(CommandDispatcher &dispatcher, MeetingCapture &capture);

}  // namespace orvik::native
