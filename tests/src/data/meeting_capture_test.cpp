// Meeting capture: the state machine, the folders it prepares and the
// listing, on a temporary data directory.

#include "src/data/meeting_capture.h"
#include "src/data/meeting_folders.h"
#include "src/platform/meeting_recorder.h"
#include "tests/src/data/data_dir_fixture.h"
#include "tests/support/qt_printers.h"

#include <QFileInfo>
#include <QJsonArray>

#include <sys/stat.h>

using namespace orvik;
using namespace orvik::native;

namespace {

const QString kNotWired = QString::fromLatin1(kMeetingCaptureNotWired);

// A recorder that only remembers what it was asked to do.
class FakeRecorder final : public platform::MeetingRecorder {
public:
    std::expected<void, QString> start(const QString &mic_path, const QString &system_path) override
    {
        if (!failure.isEmpty())
            return std::unexpected(failure);
        started = {mic_path, system_path};
        return {};
    }
    void stop() override { ++stops; }

    QString failure;
    QStringList started;
    int stops = 0;
};

class MeetingCaptureTest : public test::DataDirTest {
protected:
    qint64 now = 1700000000;
    MeetingCapture::Clock clock = [this] { return now; };

    QString folder(const QString &id) const { return app_dir() + QStringLiteral("/meetings/") + id; }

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

TEST_F(MeetingCaptureTest, StartPreparesTheFolderThenReportsThatCaptureIsNotWired)
{
    MeetingCapture capture(nullptr, clock);
    EXPECT_EQ(listed(), QJsonArray());
    EXPECT_EQ(capture.status(), (QJsonObject{{"state", "idle"},
                                             {"startedAt", QJsonValue::Null},
                                             {"micPath", QJsonValue::Null},
                                             {"systemPath", QJsonValue::Null},
                                             {"errorReason", QJsonValue::Null},
                                             {"sampleRateHz", 16000}}));

    auto started = capture.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), kNotWired);
    const QString dir = folder(QStringLiteral("epoch-1700000000"));
    EXPECT_EQ(capture.status(), (QJsonObject{{"state", "error"},
                                             {"startedAt", "epoch-1700000000"},
                                             {"micPath", dir + "/mic.wav"},
                                             {"systemPath", dir + "/system.wav"},
                                             {"errorReason", kNotWired},
                                             {"sampleRateHz", 16000}}));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList()) << "no audio file";
    EXPECT_EQ(listed(), (QJsonArray{QJsonObject{{"id", "epoch-1700000000"},
                                                {"startedAt", "epoch-1700000000"},
                                                {"segments", QJsonValue::Null},
                                                {"extraction", QJsonValue::Null}}}));

    // The error state does not block a new start; within the same second the
    // folder is the same one, a later second gets its own.
    ASSERT_FALSE(capture.start());
    EXPECT_EQ(listed_ids(), QStringList{"epoch-1700000000"});
    now += 1;
    ASSERT_FALSE(capture.start());
    EXPECT_EQ(listed_ids(), (QStringList{"epoch-1700000001", "epoch-1700000000"}));
    EXPECT_EQ(capture.status()["startedAt"], "epoch-1700000001");

    // Nothing is recording, so stop has nothing to stop and leaves the state.
    auto stopped = capture.stop();
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), QStringLiteral("Meeting capture is not running."));
    EXPECT_EQ(capture.status()["state"], "error");
}

TEST_F(MeetingCaptureTest, WithARecorderStartRecordsAndStopWritesTheEmptyResults)
{
    FakeRecorder recorder;
    MeetingCapture capture(&recorder, clock);
    const QString dir = folder(QStringLiteral("epoch-1700000000"));

    recorder.failure = QStringLiteral("microphone busy");
    ASSERT_EQ(capture.start().error(), QStringLiteral("microphone busy"));
    EXPECT_EQ(capture.status()["errorReason"], "microphone busy");

    recorder.failure.clear();
    auto started = capture.start();
    ASSERT_TRUE(started) << started.error().toStdString();
    EXPECT_EQ(*started, (QJsonObject{{"state", "recording"},
                                     {"micPath", dir + "/mic.wav"},
                                     {"systemPath", dir + "/system.wav"},
                                     {"sampleRateHz", 16000}}));
    EXPECT_EQ(recorder.started, (QStringList{dir + "/mic.wav", dir + "/system.wav"}));
    EXPECT_EQ(capture.status()["state"], "recording");
    EXPECT_EQ(capture.status()["errorReason"], QJsonValue::Null);
    EXPECT_EQ(capture.start().error(), QStringLiteral("Meeting capture is already running."));

    write_file(dir + "/segments.json", "[{\"text\":\"earlier\"}]");
    auto stopped = capture.stop();
    ASSERT_TRUE(stopped) << stopped.error().toStdString();
    EXPECT_EQ(*stopped, (QJsonObject{{"state", "idle"},
                                     {"micPath", dir + "/mic.wav"},
                                     {"systemPath", dir + "/system.wav"},
                                     {"micSamplesWritten", 0},
                                     {"systemSamplesWritten", 0},
                                     {"sampleRateHz", 16000}}));
    EXPECT_EQ(recorder.stops, 1);
    EXPECT_EQ(read_file(dir + "/segments.json"), "[]");
    EXPECT_EQ(read_file(dir + "/extraction.json"),
              R"({"summary":"","actionItems":[],"decisions":[],"openQuestions":[],"keyDates":[],"keyNumbers":[]})");
    // Stop keeps when and where the meeting was recorded.
    EXPECT_EQ(capture.status(), (QJsonObject{{"state", "idle"},
                                             {"startedAt", "epoch-1700000000"},
                                             {"micPath", dir + "/mic.wav"},
                                             {"systemPath", dir + "/system.wav"},
                                             {"errorReason", QJsonValue::Null},
                                             {"sampleRateHz", 16000}}));
    EXPECT_EQ(capture.stop().error(), QStringLiteral("Meeting capture is not running."));
}

TEST_F(MeetingCaptureTest, ListShowsMeetingFoldersNewestFirstWithWhateverJsonTheyHold)
{
    write_file(folder("epoch-1700000000") + "/segments.json", "[{\"text\":\"hello\"}]");
    write_file(folder("epoch-1700000000") + "/extraction.json", "{\"summary\":\"s\"}");
    write_file(folder("epoch-1800000000") + "/segments.json", "[1, 2");  // cut short
    write_file(folder("epoch-1800000000") + "/extraction.json", "42");
    write_file(folder("epoch-1750000000") + "/notes.txt", "no results yet");
    write_file(folder("epoch-1900000000"), "a plain file is not a meeting");
    // A folder whose name is not UTF-8 cannot be named in the answer.
    const QByteArray bad_name = QFile::encodeName(app_dir()) + "/meetings/epoch-\xff\xfe";
    ASSERT_EQ(::mkdir(bad_name.constData(), 0700), 0);

    EXPECT_EQ(listed(), (QJsonArray{
                            QJsonObject{{"id", "epoch-1800000000"},
                                        {"startedAt", "epoch-1800000000"},
                                        {"segments", QJsonValue::Null},
                                        {"extraction", 42}},
                            QJsonObject{{"id", "epoch-1750000000"},
                                        {"startedAt", "epoch-1750000000"},
                                        {"segments", QJsonValue::Null},
                                        {"extraction", QJsonValue::Null}},
                            QJsonObject{{"id", "epoch-1700000000"},
                                        {"startedAt", "epoch-1700000000"},
                                        {"segments", QJsonArray{QJsonObject{{"text", "hello"}}}},
                                        {"extraction", QJsonObject{{"summary", "s"}}}},
                        }));
}

TEST_F(MeetingCaptureTest, AFileInPlaceOfTheMeetingsFolderFailsStartAndList)
{
    write_file(app_dir() + "/meetings", "not a folder");
    MeetingCapture capture(nullptr, clock);
    auto started = capture.start();
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().startsWith("could not create meeting dir: ")) << started.error().toStdString();
    EXPECT_EQ(capture.status()["state"], "idle");

    auto meetings = list_meetings();
    ASSERT_FALSE(meetings);
    EXPECT_TRUE(meetings.error().startsWith("could not read meetings dir: ")) << meetings.error().toStdString();
}

TEST(MeetingFolders, IdsAndFolderNames)
{
    EXPECT_EQ(meeting_id(1700000000), "epoch-1700000000");
    EXPECT_EQ(meeting_id(0), "epoch-0");
    EXPECT_EQ(meeting_id(-5), "epoch-0");
    EXPECT_EQ(sanitize_for_path(QStringLiteral("a\"b*c/d:e<f>g?h\\i|j")), "a-b-c-d-e-f-g-h-i-j");
    EXPECT_EQ(sanitize_for_path(QStringLiteral("épоch 1.2_x")), "épоch 1.2_x");
}

}  // namespace
