#pragma once
// Crash capture: when the process dies of a fatal signal (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT) or of an uncaught C++ exception, it first leaves
// one report in the crash-report directory, then dies exactly as it would
// have without it. The next start reads the reports back
// (crash_report_reader.h); whether they go anywhere is the user's choice.
//
// A report is a small text file, `crash-<seconds>-<pid>.crash`, written under
// a temporary name and renamed when complete:
//
//   orvik-crash-report 1
//   kind signal                  (or: kind exception)
//   signal 11                    (signal reports)
//   time <seconds> <nanoseconds> (since the epoch, UTC)
//   thread <id>
//   pid <id>
//   release <version text>
//   type <length>                (exception reports: the type's name,
//   <bytes>                       then what() when it is a std::exception)
//   message <length>
//   <bytes>
//   frame 0x<address>            (innermost first, one line each)
//   maps
//   <the process's /proc/self/maps at the time>
//   end

#include <QString>

#include <expected>

namespace orvik::native {

// The name every report carries: "crash-<seconds>-<pid>.crash".
inline constexpr const char *kCrashReportSuffix = ".crash";

// <app data dir>/crash-reports, created with owner-only access.
std::expected<QString, QString> crash_report_dir();

// Installs the signal handlers (on an alternate stack, so a stack overflow
// in the calling thread is caught too) and the terminate handler. Call it
// early in main, before other threads start; everything the handlers need
// is prepared here, so they touch neither the heap nor stdio. `release`
// is recorded in every report (printable ASCII, at most 64 characters).
// Creates `report_dir` when it is missing.
std::expected<void, QString> install_crash_capture(const QString &report_dir, const QString &release);

}  // namespace orvik::native
