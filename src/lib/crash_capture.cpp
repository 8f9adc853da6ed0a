#include "src/lib/crash_capture.h"

#include "src/lib/app_paths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

namespace orvik::native {

namespace {

// Everything below the handlers runs inside a signal handler, possibly on a
// thread whose heap lock is held by the fault: only async-signal-safe system
// calls and memory prepared at install are used there.

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;
constexpr std::size_t kMaxRelease = 64;
constexpr std::size_t kMaxExceptionText = 4096;
constexpr std::size_t kMaxMapsBytes = 2 * 1024 * 1024;
// The handler's own needs are small; the rest is room for the unwinder.
constexpr std::size_t kAltStackSize = 256 * 1024;

struct CaptureSettings {
    char dir[PATH_MAX];
    char release[kMaxRelease + 1];
    std::size_t release_length = 0;
};

CaptureSettings g_settings;
alignas(64) char g_alt_stack[kAltStackSize];

// The thread writing the one report of this crash; 0 while nobody is. A
// second thread that crashes meanwhile waits for the first to end the
// process, and the thread that owns it (the terminate handler's abort)
// dies without a second report.
std::atomic<pid_t> g_report_owner{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

pid_t current_thread_id()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Buffered writing to a file descriptor with write(2) only.
class SafeWriter {
public:
    explicit SafeWriter(int fd) : fd_(fd) {}

    void bytes(const char *data, std::size_t length)
    {
        while (length > 0) {
            if (used_ == sizeof buffer_)
                flush();
            const std::size_t room = sizeof buffer_ - used_;
            const std::size_t part = length < room ? length : room;
            std::memcpy(buffer_ + used_, data, part);
            used_ += part;
            data += part;
            length -= part;
        }
    }
    void text(const char *data) { bytes(data, std::strlen(data)); }
    void character(char c) { bytes(&c, 1); }

    void number(unsigned long long value)
    {
        char digits[24];
        std::size_t at = sizeof digits;
        do {
            digits[--at] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        bytes(digits + at, sizeof digits - at);
    }

    void hex(std::uintptr_t value)
    {
        char digits[2 + 2 * sizeof value];
        std::size_t at = sizeof digits;
        do {
            digits[--at] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value != 0);
        digits[--at] = 'x';
        digits[--at] = '0';
        bytes(digits + at, sizeof digits - at);
    }

    // A member that may hold any byte: its length, then the bytes.
    void counted(const char *key, const char *data, std::size_t length)
    {
        text(key);
        character(' ');
        number(length);
        character('\n');
        bytes(data, length);
        character('\n');
    }

    bool flush()
    {
        std::size_t done = 0;
        while (done < used_ && ok_) {
            const ssize_t written = ::write(fd_, buffer_ + done, used_ - done);
            if (written > 0)
                done += static_cast<std::size_t>(written);
            else if (written < 0 && errno == EINTR)
                continue;
            else
                ok_ = false;
        }
        used_ = 0;
        return ok_;
    }

    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = true;
    std::size_t used_ = 0;
    char buffer_[4096];
};

// Copies /proc/self/maps into the report, whole lines only: a cut line
// would make the report read as damaged.
void copy_maps(SafeWriter &out)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[16384];  // longer than any line: a path is at most PATH_MAX
    std::size_t held = 0;
    std::size_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer + held, sizeof buffer - held);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        held += static_cast<std::size_t>(got);
        std::size_t whole = held;
        while (whole > 0 && buffer[whole - 1] != '\n')
            --whole;
        if (whole == 0) {
            if (held == sizeof buffer)
                break;
            continue;
        }
        if (total + whole > kMaxMapsBytes)
            break;
        out.bytes(buffer, whole);
        total += whole;
        std::memmove(buffer, buffer + whole, held - whole);
        held -= whole;
    }
    ::close(fd);
}

// Appends `text` at `at` in `path`, which holds `capacity` bytes.
bool append(char *path, std::size_t &at, std::size_t capacity, const char *text)
{
    const std::size_t length = std::strlen(text);
    if (at + length + 1 > capacity)
        return false;
    std::memcpy(path + at, text, length + 1);
    at += length;
    return true;
}

bool append_number(char *path, std::size_t &at, std::size_t capacity, unsigned long long value)
{
    char digits[24];
    std::size_t end = sizeof digits - 1;
    digits[end] = '\0';
    std::size_t start = end;
    do {
        digits[--start] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return append(path, at, capacity, digits + start);
}

struct ReportFields {
    const char *kind;
    int signal = 0;
    const char *type = nullptr;
    std::size_t type_length = 0;
    const char *message = nullptr;
    std::size_t message_length = 0;
};

// Writes the whole report under a temporary name, then renames it into
// place, so that a reader never sees half of one.
void write_report(const ReportFields &fields, const std::uintptr_t *frames, int frame_count)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const pid_t pid = ::getpid();

    char final_path[PATH_MAX + 64];
    std::size_t at = 0;
    const bool named = append(final_path, at, sizeof final_path, g_settings.dir) &&
                       append(final_path, at, sizeof final_path, "/crash-") &&
                       append_number(final_path, at, sizeof final_path, static_cast<unsigned long long>(now.tv_sec)) &&
                       append(final_path, at, sizeof final_path, "-") &&
                       append_number(final_path, at, sizeof final_path, static_cast<unsigned long long>(pid)) &&
                       append(final_path, at, sizeof final_path, kCrashReportSuffix);
    char temp_path[sizeof final_path + 8];
    std::size_t temp_at = 0;
    if (!named || !append(temp_path, temp_at, sizeof temp_path, final_path) ||
        !append(temp_path, temp_at, sizeof temp_path, ".tmp"))
        return;

    const int fd = ::open(temp_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    SafeWriter out(fd);
    out.text("orvik-crash-report 1\nkind ");
    out.text(fields.kind);
    out.character('\n');
    if (fields.signal != 0) {
        out.text("signal ");
        out.number(static_cast<unsigned long long>(fields.signal));
        out.character('\n');
    }
    out.text("time ");
    out.number(static_cast<unsigned long long>(now.tv_sec));
    out.character(' ');
    out.number(static_cast<unsigned long long>(now.tv_nsec));
    out.text("\nthread ");
    out.number(static_cast<unsigned long long>(current_thread_id()));
    out.text("\npid ");
    out.number(static_cast<unsigned long long>(pid));
    out.text("\nrelease ");
    out.bytes(g_settings.release, g_settings.release_length);
    out.character('\n');
    if (fields.type != nullptr)
        out.counted("type", fields.type, fields.type_length);
    if (fields.message != nullptr)
        out.counted("message", fields.message, fields.message_length);
    for (int i = 0; i < frame_count; ++i) {
        out.text("frame ");
        out.hex(frames[i]);
        out.character('\n');
    }
    out.text("maps\n");
    copy_maps(out);
    out.text("end\n");
    const bool written = out.flush();
    const bool closed = ::close(fd) == 0;
    if (written && closed)
        ::rename(temp_path, final_path);
    else
        ::unlink(temp_path);
}

// Lets the process die of `signal` as if no handler had been installed.
void die_of(int signal)
{
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal, &default_action, nullptr);
    // Blocked while the handler runs: delivered, with the default action,
    // as soon as the handler returns. A fault that is not raised again by
    // returning (abort, kill) still ends the process this way.
    ::raise(signal);
}

enum class Claim { Mine, AlreadyMine, Others };

Claim claim_report()
{
    const pid_t self = current_thread_id();
    pid_t owner = 0;
    if (g_report_owner.compare_exchange_strong(owner, self))
        return Claim::Mine;
    return owner == self ? Claim::AlreadyMine : Claim::Others;
}

std::uintptr_t interrupted_address(void *context)
{
    const auto *uc = static_cast<const ucontext_t *>(context);
    if (uc == nullptr)
        return 0;
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

void on_fatal_signal(int signal, siginfo_t *, void *context)
{
    const int saved_errno = errno;
    switch (claim_report()) {
    case Claim::Mine: {
        void *stack[kMaxFrames + 16];
        const int depth = ::backtrace(stack, static_cast<int>(std::size(stack)));
        // The stack starts with this handler and the kernel's return
        // trampoline; the interrupted code begins at the faulting address.
        std::uintptr_t frames[kMaxFrames];
        int count = 0;
        const std::uintptr_t pc = interrupted_address(context);
        int from = 0;
        while (from < depth && reinterpret_cast<std::uintptr_t>(stack[from]) != pc)
            ++from;
        if (from == depth) {
            // The unwinder did not get past the trampoline: the faulting
            // address alone still says where.
            if (pc != 0)
                frames[count++] = pc;
        } else {
            for (int i = from; i < depth && count < kMaxFrames; ++i)
                frames[count++] = reinterpret_cast<std::uintptr_t>(stack[i]);
        }
        write_report(ReportFields{.kind = "signal", .signal = signal}, frames, count);
        break;
    }
    case Claim::AlreadyMine:
        // The terminate handler has written the report and aborts.
        break;
    case Claim::Others:
        // Another thread is writing the report and will end the process;
        // give it time, then end it anyway.
        for (int i = 0; i < 100; ++i) {
            timespec pause{0, 100'000'000};
            ::nanosleep(&pause, nullptr);
        }
        break;
    }
    errno = saved_errno;
    die_of(signal);
}

bool is_throw_function(const char *name)
{
    return name != nullptr && (std::strcmp(name, "__cxa_throw") == 0 || std::strcmp(name, "__cxa_rethrow") == 0 ||
                               std::strcmp(name, "_ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE") == 0);
}

bool is_runtime_library(const char *path)
{
    return path != nullptr &&
           (std::strstr(path, "/libstdc++.so") != nullptr || std::strstr(path, "/libgcc_s.so") != nullptr ||
            std::strstr(path, "/libasan.so") != nullptr);
}

// Where the thrower's own frames begin: after the last throw function of
// the C++ runtime, or else after this handler and the runtime's frames
// (terminate reached from a noexcept boundary).
int first_thrower_frame(void *const *stack, int depth)
{
    // A return address may lie just past its function when the call was the
    // last instruction (a call to a noreturn function): look up the call.
    const auto lookup = [stack](int i, Dl_info &info) {
        return ::dladdr(static_cast<const char *>(stack[i]) - 1, &info) != 0;
    };
    int after_throw = -1;
    for (int i = 0; i < depth && i < 24; ++i) {
        Dl_info info{};
        if (lookup(i, info) && is_throw_function(info.dli_sname))
            after_throw = i + 1;
    }
    if (after_throw >= 0)
        return after_throw;
    const auto skip_runtime = [&](int from) {
        Dl_info info{};
        while (from < depth && lookup(from, info) && is_runtime_library(info.dli_fname))
            ++from;
        return from;
    };
    // A sanitizer's wrapper of backtrace, this handler, then the runtime.
    return skip_runtime(skip_runtime(0) + 1);
}

[[noreturn]] __attribute__((noinline)) void on_terminate()
{
    // Not a signal handler: the exception's type and text may be read and
    // demangled here. Without a current exception (std::terminate called
    // directly), the abort below is reported as SIGABRT.
    std::type_info *type = abi::__cxa_current_exception_type();
    if (type != nullptr && claim_report() == Claim::Mine) {
        void *stack[kMaxFrames + 24];
        const int depth = ::backtrace(stack, static_cast<int>(std::size(stack)));
        std::uintptr_t frames[kMaxFrames];
        int count = 0;
        for (int i = first_thrower_frame(stack, depth); i < depth && count < kMaxFrames; ++i)
            frames[count++] = reinterpret_cast<std::uintptr_t>(stack[i]);

        int status = 0;
        char *demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        const char *type_name = status == 0 && demangled != nullptr ? demangled : type->name();
        const char *what = nullptr;
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {
        }
        ReportFields fields{.kind = "exception"};
        fields.type = type_name;
        fields.type_length = std::min(std::strlen(type_name), kMaxExceptionText);
        if (what != nullptr) {
            fields.message = what;
            fields.message_length = std::min(std::strlen(what), kMaxExceptionText);
        }
        write_report(fields, frames, count);
        std::free(demangled);
    }
    std::abort();
}

std::expected<void, QString> make_private_dir(const QString &dir)
{
    if (!QDir().mkpath(dir))
        return std::unexpected(QStringLiteral("could not create the crash-report directory ") + dir);
    if (!QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return std::unexpected(QStringLiteral("could not make the crash-report directory private: ") + dir);
    return {};
}

}  // namespace

std::expected<QString, QString> crash_report_dir()
{
    auto dir = app_data_path(QStringLiteral("crash-reports"));
    if (!dir)
        return std::unexpected(dir.error());
    if (auto made = make_private_dir(*dir); !made)
        return std::unexpected(made.error());
    return *dir;
}

std::expected<void, QString> install_crash_capture(const QString &report_dir, const QString &release)
{
    const QByteArray dir = QFile::encodeName(QDir::cleanPath(QDir(report_dir).absolutePath()));
    if (dir.isEmpty() || static_cast<std::size_t>(dir.size()) >= sizeof g_settings.dir)
        return std::unexpected(QStringLiteral("the crash-report directory path is too long: ") + report_dir);
    if (auto made = make_private_dir(report_dir); !made)
        return std::unexpected(made.error());

    std::memcpy(g_settings.dir, dir.constData(), static_cast<std::size_t>(dir.size()) + 1);
    // One line of the report: printable ASCII only.
    std::size_t length = 0;
    for (const QChar c : release) {
        if (length == kMaxRelease)
            break;
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            g_settings.release[length++] = static_cast<char>(c.unicode());
    }
    g_settings.release[length] = '\0';
    g_settings.release_length = length;

    // The first backtrace loads the unwinder (libgcc_s), which allocates:
    // done now, never inside a handler.
    void *warm_up[4];
    ::backtrace(warm_up, 4);

    stack_t alt_stack{};
    alt_stack.ss_sp = g_alt_stack;
    alt_stack.ss_size = sizeof g_alt_stack;
    if (::sigaltstack(&alt_stack, nullptr) != 0)
        return std::unexpected(QStringLiteral("could not set the signal stack: ") +
                               QString::fromLocal8Bit(std::strerror(errno)));

    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // No other signal interrupts the writing of the report.
    sigfillset(&action.sa_mask);
    for (const int signal : kFatalSignals) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return std::unexpected(QStringLiteral("could not install the handler of signal %1: %2")
                                       .arg(signal)
                                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    std::set_terminate(on_terminate);
    return {};
}

}  // namespace orvik::native
