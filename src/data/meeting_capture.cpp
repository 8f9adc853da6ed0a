/*
 * Runs meeting capture as one mutex-guarded state machine. start turns the clock reading into a
 * meeting id, creates the folder under "meetings", records the two WAV paths and hands them to the
 * recorder, landing in Error with a reason when the recorder is absent or fails. stop returns a
 * Recording machine to Idle and leaves placeholder segment and extraction files in the folder.
 * status reports a snapshot. The commands capture the machine by reference, so it must outlive the
 * dispatcher's use of them, which the function-local static in process_meeting_capture provides.
 */
#include "src/data/meeting_capture.h"

#include "src/data/data_dir.h"
#include "src/data/meeting_folders.h"
#include "src/lib/command_dispatcher.h"
#include "src/platform/meeting_recorder.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace orvik::native {
namespace {

constexpr std::uint32_t kSampleRateHz = 16000;

// The placeholder extraction.json written on stop, with every field empty.
constexpr char kEmptyExtraction[] =
    R"({"summary":"","actionItems":[],"decisions":[],"openQuestions":[],"keyDates":[],"keyNumbers":[]})";

QJsonValue text_or_null(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Placeholder outputs of a stopped capture; a failed write is not worth
// failing the stop for, the recording itself is already finished.
void write_quietly(const QString &path, QByteArrayView content)
{
    // Unbuffered: a buffered QSaveFile meets a full disk only while
    // committing, and then leaves an empty file.
    QSaveFile file(path);
    // When open or write fails, commit is never reached and QSaveFile discards its temporary file,
    // so any earlier file stays as it was.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        file.write(content.data(), content.size()) == content.size())
        file.commit();
}

}  // namespace

QString capture_state_name(CaptureState state)
{
    switch (state) {
    case CaptureState::Idle: return QStringLiteral("idle");
    case CaptureState::Recording: return QStringLiteral("recording");
    case CaptureState::Error: return QStringLiteral("error");
    }
    // Reached only for a value outside the enum, and then gives an empty name.
    return {};
}

// A null clock is replaced by the system clock in whole seconds.
MeetingCapture::MeetingCapture(platform::MeetingRecorder *recorder, Clock clock)
    : recorder_(recorder), clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentSecsSinceEpoch(); }))
{
}

bridge::Result MeetingCapture::start()
{
    // The lock is held across the recorder's start as well, so a concurrent stop or status waits
    // for its outcome.
    std::lock_guard lock(mutex_);
    Machine &m = machine_;
    // Only Recording is refused, so a machine in Error can be started again.
    if (m.state == CaptureState::Recording)
        return std::unexpected(QStringLiteral("Meeting capture is already running."));

    const QString id = meeting_id(clock_());
    auto dir = data_dir();
    if (!dir)
        return std::unexpected(dir.error());

    // The id holds only "epoch-" and digits, so sanitizing leaves it unchanged. For example, a
    // clock of 1700000000 gives the folder <data>/meetings/epoch-1700000000, and two starts within
    // the same second reuse that folder, since create_directories does not fail on an existing
    // one.
    const QString folder = meetings_dir(*dir) + QLatin1Char('/') + sanitize_for_path(id);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
    if (ec)
        return std::unexpected(QStringLiteral("could not create meeting dir: ") + QString::fromLocal8Bit(ec.message()));

    // The fields are set before the recorder is asked, so status reports the paths even when the
    // start ends in Error.
    m.started_at = id;
    m.mic_path = folder + QStringLiteral("/mic.wav");
    m.system_path = folder + QStringLiteral("/system.wav");
    m.sample_rate_hz = kSampleRateHz;
    m.state = CaptureState::Recording;
    m.mic_samples_written = 0;
    m.system_samples_written = 0;
    m.meeting_dir = folder;

    QString reason = QString::fromLatin1(kMeetingCaptureNotWired);
    if (recorder_) {
        auto started = recorder_->start(*m.mic_path, *m.system_path);
        if (started) {
            m.error_reason.reset();
            return QJsonObject{
                {QStringLiteral("state"), capture_state_name(m.state)},
                {QStringLiteral("micPath"), *m.mic_path},
                {QStringLiteral("systemPath"), *m.system_path},
                {QStringLiteral("sampleRateHz"), static_cast<qint64>(m.sample_rate_hz)},
            };
        }
        reason = started.error();
    }
    m.error_reason = reason;
    m.state = CaptureState::Error;
    return std::unexpected(reason);
}

bridge::Result MeetingCapture::stop()
{
    std::lock_guard lock(mutex_);
    Machine &m = machine_;
    // Idle and Error are both refused with the same text.
    if (m.state != CaptureState::Recording)
        return std::unexpected(QStringLiteral("Meeting capture is not running."));
    if (!m.mic_path)
        return std::unexpected(QStringLiteral("missing mic_path on running capture"));
    if (!m.system_path)
        return std::unexpected(QStringLiteral("missing system_path on running capture"));

    if (recorder_)
        recorder_->stop();
    // started_at and the paths are kept, so status still shows the last meeting after the stop.
    m.state = CaptureState::Idle;
    m.mic_samples_written = 0;
    m.system_samples_written = 0;
    m.error_reason.reset();

    // The placeholders come after the recorder stops, and a failed write does not fail the stop.
    if (m.meeting_dir) {
        write_quietly(*m.meeting_dir + QStringLiteral("/segments.json"), "[]");
        write_quietly(*m.meeting_dir + QStringLiteral("/extraction.json"), kEmptyExtraction);
    }
    return QJsonObject{
        {QStringLiteral("state"), capture_state_name(m.state)},
        {QStringLiteral("micPath"), *m.mic_path},
        {QStringLiteral("systemPath"), *m.system_path},
        {QStringLiteral("micSamplesWritten"), static_cast<qint64>(m.mic_samples_written)},
        {QStringLiteral("systemSamplesWritten"), static_cast<qint64>(m.system_samples_written)},
        {QStringLiteral("sampleRateHz"), static_cast<qint64>(m.sample_rate_hz)},
    };
}

QJsonObject MeetingCapture::status() const
{
    std::lock_guard lock(mutex_);
    const Machine &m = machine_;
    return QJsonObject{
        {QStringLiteral("state"), capture_state_name(m.state)},
        {QStringLiteral("startedAt"), text_or_null(m.started_at)},
        {QStringLiteral("micPath"), text_or_null(m.mic_path)},
        {QStringLiteral("systemPath"), text_or_null(m.system_path)},
        {QStringLiteral("errorReason"), text_or_null(m.error_reason)},
        {QStringLiteral("sampleRateHz"), static_cast<qint64>(m.sample_rate_hz)},
    };
}

// Constructed with no recorder and the default clock, so each start through this machine ends in
// Error with the not-wired text.
MeetingCapture &process_meeting_capture()
{
    static MeetingCapture capture;
    return capture;
}

void register_meeting_capture_commands(CommandDispatcher &dispatcher, MeetingCapture &capture)
{
    dispatcher.register_command("start_meeting_capture", [&capture](const CommandArgs &) { return capture.start(); });
    dispatcher.register_command("stop_meeting_capture", [&capture](const CommandArgs &) { return capture.stop(); });
    dispatcher.register_command("meeting_capture_status",
                                [&capture](const CommandArgs &) -> bridge::Result { return capture.status(); });
    // Listing reads only the disk and never takes the machine's lock.
    dispatcher.register_command("list_meetings", [](const CommandArgs &) -> bridge::Result {
        auto meetings = list_meetings();
        if (!meetings)
            return std::unexpected(meetings.error());
        return *meetings;
    });
}

}  // namespace orvik::native
