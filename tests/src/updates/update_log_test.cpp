// The update log: one line per entry, kept short.

#include "src/updates/update_log.h"
#include "tests/support/qt_printers.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

QList<QByteArray> lines_of(const QByteArray &text)
{
    // split leaves an empty last element after a trailing newline, which is dropped. So "a\nb\n"
    // gives two lines.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray numbered_lines(int count, int width)
{
    QByteArray text;
    // Each line is its number left-padded with zeros to width bytes, plus a newline. At width 99
    // every line is exactly 100 bytes.
    for (int i = 1; i <= count; ++i)
        text += QByteArray::number(i).rightJustified(width, '0') + '\n';
    return text;
}

TEST(UpdateLog, WritesSecondsVersionAndMessagePerLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("updater.log"));
    native::append_update_log(path, QStringLiteral("up to date"), 1714557600);
    // A negative time is written as 0. The newline in the message is not escaped, so one entry
    // becomes two physical lines.
    native::append_update_log(path, QStringLiteral("launch check failed: a\nb"), -5);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("1714557600 v0.5.1-beta up to date\n"
                                         "0 v0.5.1-beta launch check failed: a\n"
                                         "b\n"));
}

TEST(UpdateLog, TheFileIsCreatedWithThePermissionsTheUmaskAllows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("updater.log"));
    native::append_update_log(path, QStringLiteral("up to date"), 1714557600);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and the old mask is put back at
    // once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // For example, a mask of 022 expects mode 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(UpdateLog, CutsAFileAbove128KiBToItsLast200LinesBeforeWriting)
{
    struct Case {
        int lines;
        int width;  // bytes per line without the line break
        bool trimmed;
    };
    // Lines are 100 bytes each against a 128 KiB (131,072-byte) limit. 1311 lines give 131,100
    // bytes and are trimmed, while 1310 lines give 131,000 bytes and are not.
    const Case cases[] = {
        {2048, 99, true},   // 200 KiB
        {1024, 99, false},  // 100 KiB
        {1311, 99, true},   // 131,100 bytes: just above the limit
        {1310, 99, false},  // 131,000 bytes: just below
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("updater.log"));
        const QByteArray before = numbered_lines(c.lines, c.width);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        native::append_update_log(path, QStringLiteral("next"), 42);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        const QByteArray tail = "42 v0.5.1-beta next\n";
        if (c.trimmed) {
            const auto kept = lines_of(before).mid(c.lines - 200);
            EXPECT_EQ(after, kept.join('\n') + '\n' + tail) << c.lines << " lines";
        } else {
            EXPECT_EQ(after, before + tail) << c.lines << " lines";
        }
    }
}

TEST(UpdateLog, TrimmingMayCutAMultiLineEntry)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("updater.log"));
    // One long entry of 300 physical lines, above the limit.
    QStringList parts;
    for (int i = 0; i < 300; ++i)
        parts << QString(500, QLatin1Char('x'));
    // 300 lines of 500 x's, plus the first line's prefix, come to about 150 KB, above the limit.
    native::append_update_log(path, parts.join(QLatin1Char('\n')), 1);
    native::append_update_log(path, QStringLiteral("after"), 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto lines = lines_of(file.readAll());
    // Trimming before the second write keeps the last 200 physical lines, all of them bare x's.
    // The new entry makes 201.
    ASSERT_EQ(lines.size(), 201);
    EXPECT_EQ(lines.front(), QByteArray(500, 'x')) << "the entry's head was cut away";
    EXPECT_EQ(lines.back(), QByteArray("2 v0.5.1-beta after"));
}

TEST(UpdateLog, UpdaterLogEchoesToStandardErrorAndWritesTheDataDirectoryFile)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/com.orvik.desktop/updater.log");
    QFile::remove(path);
    testing::internal::CaptureStderr();
    // The message is echoed to standard error after "auto-update: " and written to the data-folder
    // log with a timestamp prefix.
    native::updater_log(QStringLiteral("hourly check: up to date"));
    const std::string echoed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(echoed, "auto-update: hourly check: up to date\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QByteArray line = file.readAll();
    EXPECT_TRUE(line.endsWith(" v0.5.1-beta hourly check: up to date\n")) << line.constData();
    // The leading number is the write time in seconds and must be above the test's lower bound.
    EXPECT_GT(line.left(line.indexOf(' ')).toLongLong(), 1700000000);
}

}  // namespace
