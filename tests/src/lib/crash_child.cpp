// A program that dies on purpose, for the crash-capture tests: it installs
// the capture into the directory it is given, then crashes the way its
// second argument says. The lines the tests expect in the frames carry a
// "crash line:" comment, which the tests look up in this file.

#include "src/lib/crash_capture.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <latch>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>

namespace {

class DistinctiveFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Read at run time, so the compiler cannot see the write is through null.
int *volatile g_nowhere = nullptr;

// The sanitizer build must let the write fault for real, not report it.
// The store is inlined, so the report must name both functions.
__attribute__((always_inline, no_sanitize("undefined"))) inline void crash_child_store_inline(int *target, int value)
{
    *target = value;  // crash line: inlined store
}

__attribute__((noinline, no_sanitize("undefined"))) void crash_child_write_through_null()
{
    crash_child_store_inline(g_nowhere, 42);  // crash line: null write
    std::puts("still alive");
}

__attribute__((noinline)) void crash_child_throw_distinctive()
{
    throw DistinctiveFailure("the distinctive failure");  // crash line: throw
}

__attribute__((noinline)) void crash_child_throw_a_number()
{
    throw 42;  // crash line: throw a number
}

__attribute__((noinline)) void crash_child_call_terminate()
{
    std::terminate();  // no exception: reported as the abort it ends in
}

// Endless on purpose: it ends in a stack overflow.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int crash_child_recurse_forever(int depth)
{
    volatile char pad[512];
    pad[depth % sizeof pad] = static_cast<char>(depth);
    // Used after the call, so the call cannot become a jump.
    return crash_child_recurse_forever(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop

__attribute__((noinline)) void crash_child_call_abort()
{
    std::abort();  // crash line: abort
}

// Two threads fault at the same moment: one report, not two.
void two_threads_at_once()
{
    std::latch start(2);
    auto fault = [&start] {
        start.arrive_and_wait();
        crash_child_write_through_null();
    };
    std::thread first(fault);
    std::thread second(fault);
    first.join();
    second.join();
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(
            stderr,
            "usage: crash_child REPORT_DIR null-write|throw|throw-number|overflow|abort|terminate|two-threads\n");
        return 2;
    }
    // No core files from the crashes this program exists for.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (auto installed =
            orvik::native::install_crash_capture(QString::fromLocal8Bit(argv[1]), QStringLiteral("9.9.9-test"));
        !installed) {
        std::fprintf(stderr, "crash_child: %s\n", qPrintable(installed.error()));
        return 3;
    }
    const char *mode = argv[2];
    if (std::strcmp(mode, "null-write") == 0)
        crash_child_write_through_null();
    else if (std::strcmp(mode, "throw") == 0)
        crash_child_throw_distinctive();
    else if (std::strcmp(mode, "overflow") == 0)
        return crash_child_recurse_forever(0);
    else if (std::strcmp(mode, "abort") == 0)
        crash_child_call_abort();
    else if (std::strcmp(mode, "throw-number") == 0)
        crash_child_throw_a_number();
    else if (std::strcmp(mode, "terminate") == 0)
        crash_child_call_terminate();
    else if (std::strcmp(mode, "two-threads") == 0)
        two_threads_at_once();
    std::fprintf(stderr, "crash_child: unknown mode %s\n", mode);
    return 2;
}
