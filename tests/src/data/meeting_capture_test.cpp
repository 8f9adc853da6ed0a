// Meeting capture: the state machine and the folders it prepares, on a
// temporary data directory.

#include "src/data/meeting_capture.h"
#include "src/data/meeting_folders.h"
#include "src/platform/meeting_recorder.h"
#include "tests/src/data/data_dir_fixture.h"
#include "tests/support/qt_printers.h"

#include <QFileInfo>
#include <QJsonArray>

using namespace orvik;
using namespace orvik::native;

namespace {

// The text an unwired start reports, taken from the code under test rather than copied here.
const QString kNotWired = QString::fromLatin1(kMeetingCaptureNotWired);
// The id meeting_id gives for the clock's starting second, and the name of the first meeting
// folder.
const QString kFirstId = QStringLiteral("epoch-1700000000");

// A recorder that only remembers what it was asked to do.
class FakeRecorder final : public platform::MeetingRecorder {
public:
    // Fails with `failure` when it is set. Otherwise it stores both paths in order, mic first, so
    // a test can check where recording was aimed.
    std::expected<void, QString> start(const QString &mic_path, const QString &system_path) override
    {
        if (!failure.isEmpty())
            return std::unexpected(failure);
        started = {mic_path, system_path};
        return {};
    }
    // Counts calls so a test can check that stop reached the recorder exactly once.
    void stop() override { ++stops; }

    QString failure;
    QStringList started;
    int stops = 0;
};

class MeetingCaptureTest : public test::DataDirTest {
protected:
    // Test time in seconds since the epoch. Tests bump it to make a start fall in a later second.
    qint64 now = 1700000000;
    // Captures `this`, so the capture reads `now` at each call and sees any change a test makes.
    MeetingCapture::Clock clock = [this] { return now; };

    QString folder(const QString &id) const { return app_dir() + QStringLiteral("/meetings/") + id; }
    QString first_folder() const { return folder(kFirstId); }

    // A listing error is flagged here and turned into an empty array, so the test goes on to its
    // own checks.
    QJsonArray listed()
    {
        auto meetings = list_meetings();
        EXPECT_TRUE(meetings) << meetings.error().toStdString();
        return meetings.value_or(QJsonArray());
    }
    QStringList listed_ids()
    {
        QStringList ids;
        for (const auto &m : listed())
            ids << m[QStringLiteral("id")].toString();
        return ids;
    }
};

// Without a recorder for this platform.
class UnwiredCaptureTest : public MeetingCaptureTest {
protected:
    // A null recorder stands for a platform without capture: start must fail but still prepare the
    // folder.
    MeetingCapture capture{nullptr, clock};
};

// With a recorder that starts unless told to fail.
class RecordedCaptureTest : public MeetingCaptureTest {
protected:
    // The two file paths a start on the first second is expected to hand out, keyed as the answers
    // name them.
    QJsonObject paths() const
    {
        return {{"micPath", first_folder() + "/mic.wav"}, {"systemPath", first_folder() + "/system.wav"}};
    }

    // Declared before `capture`, so the recorder is built first and destroyed last, outliving the
    // capture that points at it.
    FakeRecorder recorder;
    MeetingCapture capture{&recorder, clock};
};

// Copies `more` into `base`; a key in both takes the value from `more`.
QJsonObject with(QJsonObject base, const QJsonObject &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Without the meetings folder the listing is empty, not an error. The idle status still carries
// the fixed 16000 Hz rate.
TEST_F(UnwiredCaptureTest, BeforeAnyStartTheCaptureIsIdleAndNothingIsListed)
{
    EXPECT_EQ(listed(), QJsonArray());
    EXPECT_EQ(capture.status(), (QJsonObject{{"state", "idle"},
                                             {"startedAt", QJsonValue::Null},
                                             {"micPath", QJsonValue::Null},
                                             {"systemPath", QJsonValue::Null},
                                             {"errorReason", QJsonValue::Null},
                                             {"sampleRateHz", 16000}}));
}

// The folder exists but is empty: no audio file is made before the recorder question is settled.
// Its listing has null segments and extraction because neither JSON file exists.
TEST_F(UnwiredCaptureTest, StartPreparesTheFolderThenReportsThatCaptureIsNotWired)
{
    auto started = capture.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), kNotWired);
    const QString dir = first_folder();
    EXPECT_EQ(capture.status(), (QJsonObject{{"state", "error"},
                                             {"startedAt", kFirstId},
                                             {"micPath", dir + "/mic.wav"},
                                             {"systemPath", dir + "/system.wav"},
                                             {"errorReason", kNotWired},
                                             {"sampleRateHz", 16000}}));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList()) << "no audio file";
    EXPECT_EQ(listed(), (QJsonArray{QJsonObject{{"id", kFirstId},
                                                {"startedAt", kFirstId},
                                                {"segments", QJsonValue::Null},
                                                {"extraction", QJsonValue::Null}}}));
}

// The error state is not "running", so a second start is allowed. In the same second it gets the
// same id and folder, and only one meeting is listed.
TEST_F(UnwiredCaptureTest, TheErrorStateDoesNotBlockANewStartWhichReusesTheFolderWithinTheSameSecond)
{
    ASSERT_FALSE(capture.start());
    ASSERT_FALSE(capture.start());
    EXPECT_EQ(listed_ids(), QStringList{kFirstId});
}

// One second later the id changes. The listing puts the newer id first, and the status follows the
// latest start.
TEST_F(UnwiredCaptureTest, AStartInALaterSecondGetsItsOwnFolder)
{
    ASSERT_FALSE(capture.start());
    now += 1;
    ASSERT_FALSE(capture.start());
    EXPECT_EQ(listed_ids(), (QStringList{"epoch-1700000001", kFirstId}));
    EXPECT_EQ(capture.status()["startedAt"], "epoch-1700000001");
}

// A failed start never reached recording, so stop refuses and the status keeps its error instead
// of falling back to idle.
TEST_F(UnwiredCaptureTest, StopWithNothingRecordingFailsAndLeavesTheState)
{
    ASSERT_FALSE(capture.start());
    auto stopped = capture.stop();
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), QStringLiteral("Meeting capture is not running."));
    EXPECT_EQ(capture.status()["state"], "error");
}

// The recorder's own message becomes the start error and the status's errorReason. The next
// successful start clears it to null.
TEST_F(RecordedCaptureTest, ARecorderThatRefusesLeavesItsReasonUntilAStartSucceeds)
{
    recorder.failure = QStringLiteral("microphone busy");
    ASSERT_EQ(capture.start().error(), QStringLiteral("microphone busy"));
    EXPECT_EQ(capture.status()["errorReason"], "microphone busy");

    recorder.failure.clear();
    ASSERT_TRUE(capture.start());
    EXPECT_EQ(capture.status()["errorReason"], QJsonValue::Null);
}

// The start answer carries the paths, state and rate but no startedAt. A start while recording is
// refused.
TEST_F(RecordedCaptureTest, StartRecordsIntoTheMeetingFolderAndASecondStartIsRefused)
{
    auto started = capture.start();
    ASSERT_TRUE(started) << started.error().toStdString();
    EXPECT_EQ(*started, with(paths(), {{"state", "recording"}, {"sampleRateHz", 16000}}));
    EXPECT_EQ(recorder.started, (QStringList{first_folder() + "/mic.wav", first_folder() + "/system.wav"}));
    EXPECT_EQ(capture.status()["state"], "recording");
    EXPECT_EQ(capture.start().error(), QStringLiteral("Meeting capture is already running."));
}

// Stop overwrites segments.json, dropping earlier content, and writes an empty extraction record.
// The answer reports zero samples per channel, and the idle status keeps startedAt and both paths.
// A second stop is refused.
TEST_F(RecordedCaptureTest, StopWritesTheEmptyResultsAndKeepsWhenAndWhereTheMeetingWasRecorded)
{
    ASSERT_TRUE(capture.start());
    write_file(first_folder() + "/segments.json", "[{\"text\":\"earlier\"}]");
    auto stopped = capture.stop();
    ASSERT_TRUE(stopped) << stopped.error().toStdString();
    EXPECT_EQ(
        *stopped,
        with(paths(),
             {{"state", "idle"}, {"micSamplesWritten", 0}, {"systemSamplesWritten", 0}, {"sampleRateHz", 16000}}));
    EXPECT_EQ(recorder.stops, 1);
    EXPECT_EQ(read_file(first_folder() + "/segments.json"), "[]");
    EXPECT_EQ(read_file(first_folder() + "/extraction.json"),
              R"({"summary":"","actionItems":[],"decisions":[],"openQuestions":[],"keyDates":[],"keyNumbers":[]})");
    EXPECT_EQ(
        capture.status(),
        with(paths(),
             {{"state", "idle"}, {"startedAt", kFirstId}, {"errorReason", QJsonValue::Null}, {"sampleRateHz", 16000}}));
    EXPECT_EQ(capture.stop().error(), QStringLiteral("Meeting capture is not running."));
}

// Here the meeting folder cannot be made, and the capture stays idle rather than entering the
// error state an unwired start leaves.
TEST_F(UnwiredCaptureTest, AFileInPlaceOfTheMeetingsFolderFailsStartAndKeepsTheCaptureIdle)
{
    write_file(app_dir() + "/meetings", "not a folder");
    auto started = capture.start();
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().startsWith("could not create meeting dir: ")) << started.error().toStdString();
    EXPECT_EQ(capture.status()["state"], "idle");
}

}  // namespace
