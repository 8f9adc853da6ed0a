// Meeting ids, the folder names made from them, and the listing of the
// meeting folders in a temporary data directory.

#include "src/data/meeting_folders.h"
#include "tests/src/data/data_dir_fixture.h"
#include "tests/support/qt_printers.h"

#include <QJsonArray>
#include <QJsonObject>

#include <sys/stat.h>

using namespace orvik::native;

namespace {

// Negative times are clamped, so -5 gives the same id as 0.
TEST(MeetingFolders, IdsCountSecondsFromTheEpochAndNeverGoBelowZero)
{
    EXPECT_EQ(meeting_id(1700000000), "epoch-1700000000");
    EXPECT_EQ(meeting_id(0), "epoch-0");
    EXPECT_EQ(meeting_id(-5), "epoch-0");
}

// Each of the nine characters in the first string becomes '-'. Non-ASCII letters, spaces, dots and
// underscores pass through unchanged.
TEST(MeetingFolders, FolderNamesReplaceOnlyWhatPathsCannotHold)
{
    EXPECT_EQ(sanitize_for_path(QStringLiteral("a\"b*c/d:e<f>g?h\\i|j")), "a-b-c-d-e-f-g-h-i-j");
    EXPECT_EQ(sanitize_for_path(QStringLiteral("épоch 1.2_x")), "épоch 1.2_x");
}

class MeetingListing : public orvik::test::DataDirTest {
protected:
    QString meeting(const QString &id) const { return app_dir() + QStringLiteral("/meetings/") + id; }
    // A listing error is flagged here and becomes an empty array, so the comparison still runs.
    QJsonArray listed()
    {
        auto meetings = list_meetings();
        EXPECT_TRUE(meetings) << meetings.error().toStdString();
        return meetings.value_or(QJsonArray());
    }
};

// The order is by id, newest first: 1800…, 1750…, 1700…. The plain file at 1900… and the non-UTF-8
// folder are left out. Unparsable segments become null, while any valid JSON, even the bare 42, is
// returned as is. A folder with neither result file is still a meeting, with both fields null.
TEST_F(MeetingListing, ShowsMeetingFoldersNewestFirstWithWhateverJsonTheyHold)
{
    write_file(meeting("epoch-1700000000") + "/segments.json", "[{\"text\":\"hello\"}]");
    write_file(meeting("epoch-1700000000") + "/extraction.json", "{\"summary\":\"s\"}");
    write_file(meeting("epoch-1800000000") + "/segments.json", "[1, 2");  // cut short
    write_file(meeting("epoch-1800000000") + "/extraction.json", "42");
    write_file(meeting("epoch-1750000000") + "/notes.txt", "no results yet");
    write_file(meeting("epoch-1900000000"), "a plain file is not a meeting");
    // A folder whose name is not UTF-8 cannot be named in the answer.
    const QByteArray bad_name = QFile::encodeName(app_dir()) + "/meetings/epoch-\xff\xfe";
    // Made with POSIX mkdir on raw bytes because a QString path cannot carry those invalid UTF-8
    // bytes.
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

// A file at the meetings path is an error, unlike a missing folder, which lists as empty.
TEST_F(MeetingListing, AFileInPlaceOfTheMeetingsFolderFailsIt)
{
    write_file(app_dir() + "/meetings", "not a folder");
    auto meetings = list_meetings();
    ASSERT_FALSE(meetings);
    EXPECT_TRUE(meetings.error().startsWith("could not read meetings dir: ")) << meetings.error().toStdString();
}

}  // namespace
