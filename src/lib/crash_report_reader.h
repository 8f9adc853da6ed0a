#pragma once
// Reading crash reports back at the next start: the files that
// crash_capture.h leaves are parsed strictly, each address is placed in the
// module it was in (from the process's memory map saved with the report)
// and named offline from that module's symbols and debug information.
// A damaged, truncated or foreign file is removed, never trusted.

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <expected>

namespace orvik::native {

// Reports larger than this are not read (and are removed).
inline constexpr qint64 kMaxCrashReportBytes = 4 * 1024 * 1024;
// At most this many reports are kept; older ones are removed when reading.
inline constexpr int kMaxPendingCrashReports = 20;

// One line of /proc/self/maps as saved at the crash.
struct CrashMapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t file_offset = 0;
    std::uint64_t inode = 0;
    QString path;  // may be empty, "[stack]", or end in " (deleted)"
};

// The report file as written, before symbols are looked up.
struct RawCrashReport {
    enum class Kind { Signal, Exception };
    Kind kind = Kind::Signal;
    int signal = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    QString release;
    QString type;     // exception reports
    QString message;  // exception reports: what(), may be empty
    QList<std::uint64_t> frames;
    QList<CrashMapping> maps;
};

struct CrashFrame {
    QString function;  // demangled, or empty when unknown
    QString file;      // source path, or empty
    int line = 0;
    QString module;  // module path at the crash, or empty when unmapped
    std::uint64_t address = 0;
    std::uint64_t offset = 0;  // from the start of the module's first mapping
};

struct CrashReport {
    QString id;  // the file name
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    QString kind;     // "signal" or "exception"
    QString type;     // "SIGSEGV", … or the exception's type
    QString message;  // "Segmentation fault", … or what()
    QString release;
    QList<CrashFrame> frames;
};

// Strict reading of a report file's content; the error says what is wrong.
std::expected<RawCrashReport, QString> parse_crash_report(QByteArrayView text);

// Places and names every frame. Modules that are gone, replaced since the
// crash or unreadable keep their path and offset, without names.
CrashReport symbolise_crash_report(const QString &id, const RawCrashReport &raw);

// Whether `id` names a report file: "crash-<seconds>-<pid>.crash".
bool is_crash_report_id(const QString &id);

// As above, with the reason when it does not: a path (a separator or "..")
// or a name of another form.
std::expected<void, QString> check_crash_report_id(const QString &id);

// The reports in `dir`, oldest first. Damaged files, stale partial ones and
// the oldest beyond kMaxPendingCrashReports are removed on the way.
std::expected<QList<CrashReport>, QString> pending_crash_reports(const QString &dir);

// Removes one report; an id that is not a plain report file name is
// refused. Succeeds when the report is already gone.
std::expected<void, QString> discard_crash_report(const QString &dir, const QString &id);

// The report object the user interface reads (see orvik_crash_reports_pending).
QJsonObject to_json(const CrashReport &report);

// "SIGSEGV" and its description for the fatal signals that are captured;
// empty for others.
QString signal_name(int signal);
QString signal_description(int signal);

}  // namespace orvik::native
