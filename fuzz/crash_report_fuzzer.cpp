// parse_crash_report on a report file as the next start reads it from the
// crash-report directory. Whatever it accepts keeps the limits the reader
// promises, so nothing later has to check them again.
#include "src/lib/crash_report_reader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using orvik::native::RawCrashReport;
    const auto report = orvik::native::parse_crash_report(
        QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!report) {
        if (report.error().isEmpty())
            std::abort();
        return 0;
    }
    if (report->frames.size() > 256 || report->nanoseconds < 0 || report->nanoseconds >= 1'000'000'000 ||
        report->seconds < 0)
        std::abort();
    if (report->kind == RawCrashReport::Kind::Signal && orvik::native::signal_name(report->signal).isEmpty())
        std::abort();
    if (report->kind == RawCrashReport::Kind::Exception && report->type.isEmpty())
        std::abort();
    for (const auto &mapping : report->maps) {
        if (mapping.end < mapping.start)
            std::abort();
    }
    return 0;
}
