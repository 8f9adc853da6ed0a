// Crash capture and reading back: a real child process dies of a real
// signal or exception, and the report it leaves is read, symbolised,
// listed and discarded; damaged report files are skipped and removed.

#include "src/lib/crash_capture.h"
#include "src/lib/crash_report_reader.h"
#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"
#include "tests/src/data/data_dir_fixture.h"
#include "tests/support/bridge_helpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace orvik;
using namespace orvik::native;

namespace {

// `started` and `ended` bracket the run in whole seconds since the epoch, so a report's time can
// be checked to fall between them.
struct ChildRun {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;
    qint64 started = 0;
    qint64 ended = 0;
    QByteArray output;
};

// Runs the crash child in `mode` until it ends; a child that does not end
// is killed and fails the test.
ChildRun run_child(const QString &report_dir, const char *mode)
{
    ChildRun run;
    QProcess child;
    // Merged channels let one `readAll` return both the child's usage or install errors and
    // anything it printed, such as "still alive".
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Taken before the start, so `report.seconds >= started` holds even when the child dies within
    // its first second.
    run.started = QDateTime::currentSecsSinceEpoch();
    child.start(QStringLiteral(ORVIK_CRASH_CHILD), {report_dir, QString::fromLatin1(mode)});
    // A failed start is recorded but does not stop the helper, which still returns a `ChildRun`
    // for the caller's checks.
    EXPECT_TRUE(child.waitForStarted(60'000)) << child.errorString().toStdString();
    // A child still running after two minutes is killed. `waitForFinished(-1)` then waits without
    // a limit so the kill has landed before `child` is destroyed.
    if (!child.waitForFinished(120'000)) {
        child.kill();
        child.waitForFinished(-1);
        ADD_FAILURE() << "the crash child did not end: " << mode;
    }
    run.ended = QDateTime::currentSecsSinceEpoch();
    run.status = child.exitStatus();
    run.code = child.exitCode();
    run.output = child.readAll();
    return run;
}

// The line of crash_child.cpp whose comment says "crash line: <what>".
int child_line(const char *what)
{
    // The child's source is read at run time, so expected line numbers follow edits to
    // crash_child.cpp without touching the test.
    QFile source(QStringLiteral(ORVIK_CRASH_CHILD_SOURCE));
    if (!source.open(QIODevice::ReadOnly))
        return -1;
    // For `what` = "abort", the marker is "// crash line: abort". Testing the trimmed line's end
    // lets code stand before the comment on the same line.
    const QByteArray marker = QByteArray("// crash line: ") + what;
    // Numbering is 1-based because `number` is incremented before each line is tested. -1 means
    // the file could not be opened or has no such marker.
    int number = 0;
    while (!source.atEnd()) {
        ++number;
        if (source.readLine().trimmed().endsWith(marker))
            return number;
    }
    return -1;
}

// Matches by substring, so a demangled name such as "...crash_child_recurse_forever(int)" is found
// by its bare name. The returned pointer points into `report.frames` and is valid only while
// `report` lives.
const CrashFrame *frame_of(const CrashReport &report, const QString &function)
{
    for (const CrashFrame &frame : report.frames) {
        if (frame.function.contains(function))
            return &frame;
    }
    return nullptr;
}

std::string describe(const CrashReport &report)
{
    QString text = report.kind + QLatin1Char(' ') + report.type + QStringLiteral(": ") + report.message;
    for (const CrashFrame &frame : report.frames) {
        // Each frame becomes "function file:line (module+0xoffset)"; `arg(function, file)` fills
        // %1 and %2 at once, and the offset is hex with no padding.
        text += QStringLiteral("\n  %1 %2:%3 (%4+0x%5)")
                    .arg(frame.function, frame.file)
                    .arg(frame.line)
                    .arg(frame.module)
                    .arg(frame.offset, 0, 16);
    }
    return text.toStdString();
}

QStringList files_in(const QString &dir)
{
    // Hidden and system entries are included so a dot file or a dangling symlink still counts.
    // Sorting by name keeps comparisons stable.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Each way the child can die must leave exactly one file, read back as one report with the right
// kind, type, message, release and time. It must also name the dying function with its file, line
// and module.
TEST(CrashCapture, EachWayOfDyingLeavesOneReportNamingTheCodeThatDied)
{
    const struct {
        const char *mode;
        int signal;
        const char *kind;
        const char *type;
        const char *message;
        const char *function;   // expected among the frames, with its file
        const char *line;       // the marked line that frame must name, or none
        const char *innermost;  // what the first frame must be, when known
    } cases[] = {
        // The faulting store is inlined: its own frame comes first.
        {"null-write", SIGSEGV, "signal", "SIGSEGV", "Segmentation fault", "crash_child_write_through_null",
         "null write", "crash_child_store_inline"},
        // Only an alternate stack leaves room to write this one.
        {"overflow", SIGSEGV, "signal", "SIGSEGV", "Segmentation fault", "crash_child_recurse_forever", nullptr,
         "crash_child_recurse_forever"},
        {"abort", SIGABRT, "signal", "SIGABRT", "Aborted", "crash_child_call_abort", "abort", nullptr},
        {"throw", SIGABRT, "exception", "(anonymous namespace)::DistinctiveFailure", "the distinctive failure",
         "crash_child_throw_distinctive", "throw", "crash_child_throw_distinctive"},
        // Not a std::exception: its type, and no message.
        {"throw-number", SIGABRT, "exception", "int", "", "crash_child_throw_a_number", "throw a number",
         "crash_child_throw_a_number"},
        // Terminate without an exception ends in abort, reported as such.
        {"terminate", SIGABRT, "signal", "SIGABRT", "Aborted", "crash_child_call_terminate", nullptr, nullptr},
    };
    // Every case gets its own directory, so the one-file check sees only this run's output.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ChildRun run = run_child(dir.path(), c.mode);
        // Dies of its signal, exactly as it would without the capture.
        EXPECT_EQ(run.status, QProcess::CrashExit) << run.output.toStdString();
        // The test reads the exit code of a crashed child as the number of the signal that killed
        // it.
        EXPECT_EQ(run.code, c.signal) << run.output.toStdString();

        const QStringList files = files_in(dir.path());
        // Exactly one file: no leftover `.tmp` file and no second report.
        ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        auto reports = pending_crash_reports(dir.path());
        ASSERT_TRUE(reports) << reports.error().toStdString();
        ASSERT_EQ(reports->size(), 1);
        const CrashReport &report = reports->first();
        // A report's id is its file name in the directory.
        EXPECT_EQ(report.id, files.first());
        EXPECT_TRUE(is_crash_report_id(report.id)) << report.id.toStdString();
        EXPECT_EQ(report.kind, QLatin1StringView(c.kind));
        EXPECT_EQ(report.type, QLatin1StringView(c.type));
        EXPECT_EQ(report.message, QLatin1StringView(c.message));
        EXPECT_EQ(report.release, QStringLiteral("9.9.9-test"));
        EXPECT_GE(report.seconds, run.started);
        EXPECT_LE(report.seconds, run.ended);

        // The named function must be somewhere in the frames. `innermost` is stricter and requires
        // it first, with no capture frames above it.
        const CrashFrame *frame = frame_of(report, QLatin1StringView(c.function));
        ASSERT_NE(frame, nullptr) << describe(report);
        if (c.innermost != nullptr) {
            // Nothing of the capture itself (handler, trampoline, runtime's
            // throw and terminate) comes before the code that died.
            EXPECT_TRUE(report.frames.first().function.contains(QLatin1StringView(c.innermost))) << describe(report);
        }
        EXPECT_TRUE(frame->file.endsWith(QStringLiteral("tests/src/lib/crash_child.cpp"))) << describe(report);
        if (c.line != nullptr) {
            EXPECT_EQ(frame->line, child_line(c.line)) << describe(report);
        }
        // Canonical paths are compared so a relative or symlinked `ORVIK_CRASH_CHILD` still
        // matches the module path the report records.
        EXPECT_EQ(QFileInfo(frame->module).canonicalFilePath(),
                  QFileInfo(QStringLiteral(ORVIK_CRASH_CHILD)).canonicalFilePath());
        // The offset is the address relative to its module, as the symbol test's 0x400010 -> 0x10
        // shows, so it never exceeds the address. Inside the executable it is never zero.
        EXPECT_LE(frame->offset, frame->address);
        EXPECT_GT(frame->offset, 0u);
    }
}

// The child's two threads meet at a latch and then both write through null. Exit code SIGSEGV plus
// one file shows the process still died of the fault and only one report was written.
TEST(CrashCapture, TwoThreadsFaultingAtOnceLeaveOneReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ChildRun run = run_child(dir.path(), "two-threads");
    EXPECT_EQ(run.status, QProcess::CrashExit);
    EXPECT_EQ(run.code, SIGSEGV);
    const QStringList files = files_in(dir.path());
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    auto reports = pending_crash_reports(dir.path());
    ASSERT_TRUE(reports) << reports.error().toStdString();
    ASSERT_EQ(reports->size(), 1);
    EXPECT_NE(frame_of(reports->first(), QStringLiteral("crash_child_write_through_null")), nullptr)
        << describe(reports->first());
}

// A regular file stands where a parent directory must be created, so `blocker/reports` cannot
// exist and the install must fail with its directory message.
TEST(CrashCapture, ADirectoryThatCannotBeCreatedIsRefusedAtInstall)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocker = dir.filePath(QStringLiteral("a-file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto installed = install_crash_capture(blocker + QStringLiteral("/reports"), QStringLiteral("1"));
    ASSERT_FALSE(installed);
    EXPECT_TRUE(installed.error().startsWith(QStringLiteral("could not create the crash-report directory ")))
        << installed.error().toStdString();
}

// A small valid report of a signal, its memory map given.
QByteArray signal_report(const QByteArray &frames, const QByteArray &maps, std::int64_t seconds = 1765883045)
{
    // Report layout: version header, kind, signal, time as seconds and nanoseconds, thread, pid,
    // release, the given frame lines, then "maps", the map lines and "end". The parser cases below
    // damage exactly these substrings.
    return "orvik-crash-report 1\nkind signal\nsignal 11\ntime " + QByteArray::number(seconds) +
           " 5\nthread 7\npid 7\nrelease 1.2.3\n" + frames + "maps\n" + maps + "end\n";
}

// Lines in /proc/self/maps format: an executable mapped at 0x400000–0x401000 with inode 12 whose
// path does not exist here, and an anonymous stack region.
const QByteArray kSmallMaps = "00400000-00401000 r-xp 00000000 fe:00 12 /opt/gone/orvik\n"
                              "7ffc0000-7ffc1000 rw-p 00000000 00:00 0 [stack]\n";
// Frames chosen for the symbol test: one inside the executable mapping, one inside the stack, and
// 0x10, which is outside every mapping.
const QByteArray kValidReport = signal_report("frame 0x400010\nframe 0x7ffc0040\nframe 0x10\n", kSmallMaps);

// Type and message are length-prefixed. "type 10" is followed by the 10 bytes "std::bad_a", and
// "message 9" by "two\nlines", whose 9 bytes include an inner newline. This is how a text may span
// lines.
const QByteArray kExceptionReport =
    "orvik-crash-report 1\nkind exception\ntime 1765883045 0\nthread 7\npid 7\nrelease 1.2.3\n"
    "type 10\nstd::bad_a\nmessage 9\ntwo\nlines\nframe 0x400010\nmaps\n" +
    kSmallMaps + "end\n";

TEST(CrashReportParser, ReadsEveryMemberOfAReport)
{
    auto report = parse_crash_report(kValidReport);
    ASSERT_TRUE(report) << report.error().toStdString();
    EXPECT_EQ(report->kind, RawCrashReport::Kind::Signal);
    // The numeric "signal 11" line is read back as SIGSEGV, and the time line's second field as
    // `nanoseconds`.
    EXPECT_EQ(report->signal, SIGSEGV);
    EXPECT_EQ(report->seconds, 1765883045);
    EXPECT_EQ(report->nanoseconds, 5);
    EXPECT_EQ(report->release, QStringLiteral("1.2.3"));
    EXPECT_EQ(report->frames, (QList<std::uint64_t>{0x400010, 0x7ffc0040, 0x10}));
    ASSERT_EQ(report->maps.size(), 2);
    EXPECT_EQ(report->maps[0].path, QStringLiteral("/opt/gone/orvik"));
    EXPECT_EQ(report->maps[0].inode, 12u);
    EXPECT_EQ(report->maps[1].path, QStringLiteral("[stack]"));

    auto exception = parse_crash_report(kExceptionReport);
    ASSERT_TRUE(exception) << exception.error().toStdString();
    EXPECT_EQ(exception->kind, RawCrashReport::Kind::Exception);
    EXPECT_EQ(exception->type, QStringLiteral("std::bad_a"));
    // The length prefix, not the line break, decides where the message ends, so the inner newline
    // is kept.
    EXPECT_EQ(exception->message, QStringLiteral("two\nlines"));
}

TEST(CrashReportParser, RefusesDamagedAndForeignReports)
{
    // Replacing one frame with these 257 gives the report 259 frames, more than the parser
    // accepts.
    QByteArray too_many_frames;
    for (int i = 0; i < 257; ++i)
        too_many_frames += "frame 0x10\n";
    const struct {
        const char *what;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"foreign text", "hello\n"},
        {"another version", QByteArray(kValidReport).replace("report 1", "report 2")},
        {"no end marker", kValidReport.chopped(4)},
        {"no memory map", kValidReport.first(kValidReport.indexOf("maps\n"))},
        {"kind twice", QByteArray(kValidReport).replace("kind signal\n", "kind signal\nkind signal\n")},
        {"unknown kind", QByteArray(kValidReport).replace("kind signal", "kind panic")},
        {"a signal not captured", QByteArray(kValidReport).replace("signal 11", "signal 9")},
        {"a signal report with a type",
         QByteArray(kValidReport).replace("release 1.2.3\n", "release 1.2.3\ntype 1\nx\n")},
        {"an exception without its type", QByteArray(kExceptionReport).replace("type 10\nstd::bad_a\n", "")},
        {"a text longer than the file", QByteArray(kExceptionReport).replace("message 9", "message 90000")},
        {"a text length off by one", QByteArray(kExceptionReport).replace("message 9", "message 8")},
        {"no time", QByteArray(kValidReport).replace("time 1765883045 5\n", "")},
        {"nanoseconds out of range", QByteArray(kValidReport).replace(" 5\n", " 1000000000\n")},
        {"a time no clock gives", QByteArray(kValidReport).replace("1765883045", "9999999999999")},
        {"a frame that is not hex", QByteArray(kValidReport).replace("frame 0x10\n", "frame 0xg0\n")},
        {"a frame without 0x", QByteArray(kValidReport).replace("frame 0x10\n", "frame 10\n")},
        {"too many frames", QByteArray(kValidReport).replace("frame 0x10\n", too_many_frames)},
        {"an unknown member", QByteArray(kValidReport).replace("pid 7", "colour 7")},
        {"a damaged map line", QByteArray(kValidReport).replace("00400000-00401000", "00400000+00401000")},
        {"a map range backwards", QByteArray(kValidReport).replace("00400000-00401000", "00401000-00400000")},
        {"binary noise", QByteArray("\x7f"
                                    "ELF\x02\x01\x01\0\0\0",
                                    10)},
    };
    // Each case differs from a valid report by one damaged detail. For example, "message 8" reads
    // "two\nline" and then finds "s" where the text's closing newline must be.
    for (const auto &c : cases) {
        auto report = parse_crash_report(c.text);
        EXPECT_FALSE(report) << c.what;
    }
    // However it was cut short, a report is never taken for a whole one.
    for (qsizetype length = 0; length < kExceptionReport.size(); ++length)
        EXPECT_FALSE(parse_crash_report(kExceptionReport.first(length))) << "cut at " << length;
}

// `noinline` gives the function an address of its own to symbolise; the body only keeps it from
// being empty.
__attribute__((noinline)) int crash_report_test_known_function(int value)
{
    return value * 3 + 1;
}

// Empty when /proc/self/maps cannot be read, which then fails the parse assertion.
QByteArray own_maps()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// Symbolises frames against this test's own memory map. A module still on disk under the same
// inode is named with function and file; other cases keep only module, address and offset.
TEST(CrashReportSymbols, ModulesStillPresentAreNamedAndGoneOrReplacedOnesKeepTheirOffset)
{
    // This test program's own memory map stands in for a crashed one.
    const auto known = reinterpret_cast<std::uintptr_t>(&crash_report_test_known_function);
    // A frame line in the report format: "frame 0x" followed by the function's address in
    // lowercase hex.
    const QByteArray frame = "frame 0x" + QByteArray::number(static_cast<qulonglong>(known), 16) + "\n";
    const QByteArray maps = own_maps();
    auto present = parse_crash_report(signal_report(frame, maps));
    ASSERT_TRUE(present) << present.error().toStdString();
    const CrashReport named = symbolise_crash_report(QStringLiteral("crash-1-1.crash"), *present);
    ASSERT_EQ(named.frames.size(), 1);
    // The full demangled name, with its namespace prefix and parameter list.
    EXPECT_EQ(named.frames[0].function, QStringLiteral("(anonymous namespace)::crash_report_test_known_function(int)"));
    EXPECT_TRUE(named.frames[0].file.endsWith(QStringLiteral("crash_report_test.cpp")))
        << named.frames[0].file.toStdString();
    EXPECT_EQ(QFileInfo(named.frames[0].module).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

    // The same file under another inode: it was replaced since the crash.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(), &status), 0);
    QByteArray replaced_maps = maps;
    // The executable's real inode is swapped for 1 in the copied map lines. The file on disk then
    // no longer matches what the report recorded.
    replaced_maps.replace(" " + QByteArray::number(static_cast<qulonglong>(status.st_ino)) + " ", " 1 ");
    auto replaced = parse_crash_report(signal_report(frame, replaced_maps));
    ASSERT_TRUE(replaced) << replaced.error().toStdString();
    const CrashReport unnamed = symbolise_crash_report(QStringLiteral("crash-1-1.crash"), *replaced);
    ASSERT_EQ(unnamed.frames.size(), 1);
    EXPECT_EQ(unnamed.frames[0].function, QString());
    EXPECT_EQ(unnamed.frames[0].file, QString());
    EXPECT_EQ(unnamed.frames[0].line, 0);
    EXPECT_EQ(unnamed.frames[0].module, named.frames[0].module);
    EXPECT_EQ(unnamed.frames[0].offset, named.frames[0].offset);

    // A module that is gone, an anonymous mapping, an address outside every
    // mapping.
    auto small = parse_crash_report(kValidReport);
    ASSERT_TRUE(small);
    // 0x400010 lies in the mapping that starts at 0x400000 at file offset 0, giving offset 0x10.
    // 0x7ffc0040 in the stack gives 0x40. 0x10 matches no mapping, so its module is empty and its
    // offset equals its address.
    const CrashReport gone = symbolise_crash_report(QStringLiteral("crash-1-1.crash"), *small);
    ASSERT_EQ(gone.frames.size(), 3);
    const struct {
        QString module;
        std::uint64_t address;
        std::uint64_t offset;
    } expected[] = {
        {QStringLiteral("/opt/gone/orvik"), 0x400010, 0x10},
        {QStringLiteral("[stack]"), 0x7ffc0040, 0x40},
        {QString(), 0x10, 0x10},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gone.frames[i].module, expected[i].module) << i;
        EXPECT_EQ(gone.frames[i].address, expected[i].address) << i;
        EXPECT_EQ(gone.frames[i].offset, expected[i].offset) << i;
        EXPECT_EQ(gone.frames[i].function, QString()) << i;
    }
}

// The ASSERTs here end only this helper; the calling test continues after a failed write.
void write_file(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

// Listing a folder returns only whole, valid reports, oldest first. Damaged, oversized, stale and
// symlinked report files are deleted, while a fresh `.tmp` file and unrelated files are kept.
TEST(CrashReportFolder, DamagedAndStaleFilesAreRemovedAndOthersLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&dir](const char *name) { return dir.filePath(QLatin1StringView(name)); };
    write_file(path("crash-1765883045-10.crash"), kValidReport);
    // Both report texts hold second 1765883045, but this one's 0 nanoseconds against the other's 5
    // makes it the older.
    write_file(path("crash-1765883040-11.crash"), kExceptionReport);  // older by its content
    write_file(path("crash-1765883046-12.crash"), "hello\n");
    write_file(path("crash-1765883047-13.crash"), kValidReport.chopped(10));
    // One byte over `kMaxCrashReportBytes`, so the file is removed for its size alone.
    write_file(path("crash-1765883048-14.crash"), QByteArray(kMaxCrashReportBytes + 1, 'x'));
    write_file(path("crash-1765883049-15.crash.tmp"), kValidReport.first(20));  // being written now
    write_file(path("crash-1765883050-16.crash.tmp"), kValidReport.first(20));  // left by a dead process
    QFile stale(path("crash-1765883050-16.crash.tmp"));
    ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
    // Dated an hour back, this `.tmp` file counts as stale and is removed; the one written just
    // now is kept.
    ASSERT_TRUE(stale.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    stale.close();
    write_file(path("notes.txt"), "not a report");
    // A symlink with a report's name is removed, while its target notes.txt is left alone.
    ASSERT_TRUE(QFile::link(path("notes.txt"), path("crash-1765883051-17.crash")));

    auto reports = pending_crash_reports(dir.path());
    ASSERT_TRUE(reports) << reports.error().toStdString();
    ASSERT_EQ(reports->size(), 2);
    EXPECT_EQ((*reports)[0].id, QStringLiteral("crash-1765883040-11.crash"));
    EXPECT_EQ((*reports)[1].id, QStringLiteral("crash-1765883045-10.crash"));
    EXPECT_EQ(files_in(dir.path()),
              (QStringList{QStringLiteral("crash-1765883040-11.crash"), QStringLiteral("crash-1765883045-10.crash"),
                           QStringLiteral("crash-1765883049-15.crash.tmp"), QStringLiteral("notes.txt")}));
}

TEST(CrashReportFolder, KeepsOnlyTheNewestReports)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Reports timed 1000, 1001, ... in order. Listing keeps the newest `kMaxPendingCrashReports`
    // and deletes the two oldest, 1000 and 1001, so the first kept is 1002.
    const int written = kMaxPendingCrashReports + 2;
    for (int i = 0; i < written; ++i) {
        write_file(dir.filePath(QStringLiteral("crash-%1-1.crash").arg(1000 + i)),
                   signal_report("frame 0x10\n", kSmallMaps, 1000 + i));
    }
    auto reports = pending_crash_reports(dir.path());
    ASSERT_TRUE(reports) << reports.error().toStdString();
    ASSERT_EQ(reports->size(), kMaxPendingCrashReports);
    EXPECT_EQ(reports->first().id, QStringLiteral("crash-1002-1.crash"));
    EXPECT_EQ(reports->last().id, QStringLiteral("crash-%1-1.crash").arg(1000 + written - 1));
    EXPECT_EQ(files_in(dir.path()).size(), kMaxPendingCrashReports);
}

TEST(CrashReportFolder, DiscardTakesOnlyAPlainReportName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write_file(dir.filePath(QStringLiteral("crash-5-6.crash")), kValidReport);
    write_file(dir.filePath(QStringLiteral("x")), "outside");
    const struct {
        const char *id;
        const char *error;
    } refused[] = {
        {"../x", "crash report id must be a plain file name, not a path: ../x"},
        {"a/b", "crash report id must be a plain file name, not a path: a/b"},
        {"..", "crash report id must be a plain file name, not a path: .."},
        {"crash-5-6.crash/..", "crash report id must be a plain file name, not a path: crash-5-6.crash/.."},
        {"a\\b", "crash report id must be a plain file name, not a path: a\\b"},
        {"", "not a crash report id: "},
        {"x", "not a crash report id: x"},
        {"crash-5-6.crash.tmp", "not a crash report id: crash-5-6.crash.tmp"},
        {"crash-5-6.crashx", "not a crash report id: crash-5-6.crashx"},
    };
    // Path-like ids are refused before any name check, and names that are not report ids are
    // refused too. The file "x" must survive every attempt.
    for (const auto &c : refused) {
        auto discarded = discard_crash_report(dir.path(), QString::fromLatin1(c.id));
        ASSERT_FALSE(discarded) << c.id;
        EXPECT_EQ(discarded.error(), QLatin1StringView(c.error));
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("x"))));

    EXPECT_TRUE(discard_crash_report(dir.path(), QStringLiteral("crash-5-6.crash")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("crash-5-6.crash"))));
    // Already gone: nothing to do.
    EXPECT_TRUE(discard_crash_report(dir.path(), QStringLiteral("crash-5-6.crash")));
}

// Runs the crash-report commands through a real `NativeLayer` built with a fake clipboard, with
// reports kept in the fixture's "crash-reports" app file.
class CrashReportCommandsTest : public test::DataDirTest {
protected:
    native::NativeLayer layer{std::make_unique<platform::FakeClipboard>()};

    bridge::Result invoke(const char *name, const QJsonObject &args = {})
    {
        return test::invoke_and_wait(layer.bridge(), QString::fromLatin1(name), args);
    }
    QString report_dir() const { return app_file(QStringLiteral("crash-reports")); }
};

TEST_F(CrashReportCommandsTest, APendingReportIsListedWithItsFramesAndDiscardedThroughTheBridge)
{
    // Listing an empty folder returns an empty array; as checked next, the call also creates the
    // directory.
    auto empty = invoke("orvik_crash_reports_pending");
    ASSERT_TRUE(empty) << empty.error().toStdString();
    EXPECT_EQ(*empty, QJsonValue(QJsonArray()));
    // The command made the directory, private.
    EXPECT_EQ(QFile::permissions(report_dir()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);

    const ChildRun run = run_child(report_dir(), "null-write");
    ASSERT_EQ(run.status, QProcess::CrashExit);
    auto pending = invoke("orvik_crash_reports_pending");
    ASSERT_TRUE(pending) << pending.error().toStdString();
    ASSERT_EQ(pending->toArray().size(), 1);
    const QJsonObject report = pending->toArray()[0].toObject();
    // Keys come back sorted, as `QJsonObject::keys` returns them.
    EXPECT_EQ(report.keys(), (QStringList{"frames", "id", "kind", "message", "release", "time", "type"}));
    EXPECT_TRUE(is_crash_report_id(report["id"].toString()));
    EXPECT_EQ(report["kind"], "signal");
    EXPECT_EQ(report["type"], "SIGSEGV");
    EXPECT_EQ(report["message"], "Segmentation fault");
    EXPECT_EQ(report["release"], "9.9.9-test");
    // The time is ISO 8601 in UTC, ending in "Z", and must fall within the child's run.
    const QDateTime time = QDateTime::fromString(report["time"].toString(), Qt::ISODate);
    EXPECT_TRUE(report["time"].toString().endsWith(QLatin1Char('Z'))) << report["time"].toString().toStdString();
    EXPECT_GE(time.toSecsSinceEpoch(), run.started);
    EXPECT_LE(time.toSecsSinceEpoch(), run.ended);

    // The inlined store, then the function it was inlined into, at the
    // same address.
    const QJsonArray frames = report["frames"].toArray();
    ASSERT_GE(frames.size(), 2);
    const QJsonObject innermost = frames[0].toObject();
    EXPECT_EQ(innermost.keys(), (QStringList{"address", "file", "function", "line", "module", "offset"}));
    EXPECT_TRUE(innermost["function"].toString().contains("crash_child_store_inline"));
    EXPECT_TRUE(innermost["file"].toString().endsWith("crash_child.cpp"));
    EXPECT_EQ(innermost["line"], child_line("inlined store"));
    const QJsonObject caller = frames[1].toObject();
    EXPECT_TRUE(caller["function"].toString().contains("crash_child_write_through_null"));
    EXPECT_EQ(caller["line"], child_line("null write"));
    // The inlined store and its caller share one address and module and differ only in function
    // and line.
    EXPECT_EQ(caller["address"], innermost["address"]);
    EXPECT_EQ(caller["module"], innermost["module"]);
    EXPECT_TRUE(innermost["address"].toString().startsWith("0x"));
    EXPECT_TRUE(innermost["offset"].toString().startsWith("0x"));
    bool address_ok = false;
    bool offset_ok = false;
    // Address and offset are hex strings, and the address must be at least the offset.
    EXPECT_GE(innermost["address"].toString().toULongLong(&address_ok, 16),
              innermost["offset"].toString().toULongLong(&offset_ok, 16));
    EXPECT_TRUE(address_ok && offset_ok);

    auto discarded = invoke("orvik_crash_report_discard", {{"id", report["id"]}});
    ASSERT_TRUE(discarded) << discarded.error().toStdString();
    // A successful discard answers with JSON null, and the next listing is empty again.
    EXPECT_EQ(*discarded, QJsonValue(QJsonValue::Null));
    EXPECT_EQ(invoke("orvik_crash_reports_pending").value_or(QJsonValue()), QJsonValue(QJsonArray()));
}

TEST_F(CrashReportCommandsTest, DiscardRefusesPathsAndMissingArguments)
{
    const struct {
        QJsonObject args;
        const char *error;
    } cases[] = {
        {{{"id", "../x"}}, "crash report id must be a plain file name, not a path: ../x"},
        {{{"id", "a/b"}}, "crash report id must be a plain file name, not a path: a/b"},
        {{{"id", "notes.txt"}}, "not a crash report id: notes.txt"},
    };
    for (const auto &c : cases) {
        auto result = invoke("orvik_crash_report_discard", c.args);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error(), QLatin1StringView(c.error));
    }
    // The table's own checks come first.
    auto missing = invoke("orvik_crash_report_discard");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains("id")) << missing.error().toStdString();
    auto wrong_type = invoke("orvik_crash_report_discard", {{"id", 5}});
    ASSERT_FALSE(wrong_type);
    EXPECT_TRUE(wrong_type.error().contains("id")) << wrong_type.error().toStdString();
}

}  // namespace
