/*
 * Reads back the crash reports that earlier runs left in the report directory, checks each one
 * against the report format, and turns the saved raw addresses into named frames.
 * pending_crash_reports lists the directory, removes stale partial files and unreadable or
 * malformed reports, sorts the rest by crash time and trims them to kMaxPendingCrashReports,
 * dropping the oldest first. It then symbolises each kept report. parse_crash_report walks the
 * bytes with Cursor, and parse_maps turns the trailing memory map into address ranges.
 * symbolise_crash_report finds the mapping and module base for each frame, reports every module
 * file to one OfflineSymbols session, and asks that session for names only after reporting has
 * ended.
 */
#include "src/lib/crash_report_reader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace orvik::native {

// Every removal of a damaged, stale or surplus report is logged under this category, with the file
// name and the reason.
Q_LOGGING_CATEGORY(lcCrashReports, "orvik.native.crash")

namespace {

// A report with more frame lines than this is rejected whole, not truncated; kMaxMappings bounds
// the map lines the same way, and kMaxText bounds the byte length given for type and message.
constexpr qsizetype kMaxFrames = 256;
constexpr qsizetype kMaxMappings = 65536;
constexpr qsizetype kMaxText = 65536;
// A partial file older than this belongs to a process that died while
// writing it.
constexpr qint64 kStalePartialSeconds = 60;
// 9999-12-31T23:59:59Z: any later time is not one a clock gave.
constexpr std::uint64_t kLastSecond = 253402300799;

// One signal the reader accepts, with the name and description shown in place of an exception's
// type and message.
struct SignalText {
    int signal;
    const char *name;
    const char *description;
};

// parse_crash_report rejects a `signal` line whose number is not in this table, so a parsed signal
// report always finds its entry.
constexpr SignalText kSignals[] = {
    {SIGSEGV, "SIGSEGV", "Segmentation fault"},
    {SIGBUS, "SIGBUS", "Bus error"},
    {SIGILL, "SIGILL", "Illegal instruction"},
    {SIGFPE, "SIGFPE", "Floating point exception"},
    {SIGABRT, "SIGABRT", "Aborted"},
};

// Linear search over the table; any other number gives nullptr, which signal_name and
// signal_description turn into an empty string.
const SignalText *find_signal(int signal)
{
    for (const auto &entry : kSignals) {
        if (entry.signal == signal)
            return &entry;
    }
    return nullptr;
}

// Reads the report line by line without copying.
class Cursor {
public:
    // Holds only a view, so the bytes must stay alive while the cursor is used; the position
    // starts at 0 and only moves forward.
    explicit Cursor(QByteArrayView text) : text_(text) {}

    std::optional<QByteArrayView> line()
    {
        // A line counts only when a newline ends it: trailing bytes without one stay in rest(),
        // which callers use to detect truncation.
        const qsizetype end = text_.indexOf('\n', at_);
        if (end < 0)
            return std::nullopt;
        const QByteArrayView found = text_.sliced(at_, end - at_);
        at_ = end + 1;
        return found;
    }

    // `length` bytes and the newline after them.
    std::optional<QByteArrayView> counted(qsizetype length)
    {
        // Both the length bytes and a newline must fit, and the byte right after them must be that
        // newline; e.g. at position 10 in a 20-byte text, length 9 passes only if byte 19 is '\n'.
        // Because the bytes are counted, they may contain newlines themselves.
        if (length > text_.size() - at_ - 1 || text_[at_ + length] != '\n')
            return std::nullopt;
        const QByteArrayView found = text_.sliced(at_, length);
        at_ += length + 1;
        return found;
    }

    // Everything after the last consumed line; parse_crash_report takes the memory map and the end
    // marker from here.
    QByteArrayView rest() const { return text_.sliced(at_); }

private:
    QByteArrayView text_;
    qsizetype at_ = 0;
};

bool is_digits(QByteArrayView text)
{
    // Empty text is not a number.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> parse_decimal(QByteArrayView text)
{
    // Nineteen digits at most keep the value below 2^64 (19 nines is about 1e19, under about
    // 1.8e19), so the loop cannot overflow.
    if (!is_digits(text) || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

std::optional<std::uint64_t> parse_hex_digits(QByteArrayView text)
{
    // Sixteen hex digits fill 64 bits exactly; upper-case digits are rejected.
    if (text.isEmpty() || text.size() > 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::optional<std::uint64_t> parse_address(QByteArrayView text)
{
    // "0x7f3a" gives 0x7f3a; "7f3a" and "0X7f3a" are rejected.
    if (!text.startsWith("0x"))
        return std::nullopt;
    return parse_hex_digits(text.sliced(2));
}

// Splits off the text before the first space.
QByteArrayView take_field(QByteArrayView &text)
{
    // With no space, the whole text is the field and text becomes empty, so later calls return
    // empty fields.
    const qsizetype space = text.indexOf(' ');
    const QByteArrayView field = space < 0 ? text : text.first(space);
    text = space < 0 ? QByteArrayView() : text.sliced(space + 1);
    return field;
}

// "start-end perms offset dev inode [path]"
std::expected<CrashMapping, QString> parse_mapping(QByteArrayView line)
{
    // The error quotes at most 120 bytes of the line.
    const auto bad = [&line] {
        return std::unexpected(QStringLiteral("bad memory map line: ") +
                               QString::fromUtf8(line.first(std::min<qsizetype>(line.size(), 120))));
    };
    QByteArrayView rest = line;
    const QByteArrayView range = take_field(rest);
    const QByteArrayView perms = take_field(rest);
    const QByteArrayView offset = take_field(rest);
    const QByteArrayView device = take_field(rest);
    const QByteArrayView inode = take_field(rest);
    // Permissions and device are only checked for shape (four characters, a colon) and are not
    // kept; e.g. "7f00-7f80 r-xp 00001000 08:01 1234 /usr/lib/x.so".
    const qsizetype dash = range.indexOf('-');
    if (dash < 0 || perms.size() != 4 || device.indexOf(':') < 0)
        return bad();
    CrashMapping mapping;
    const auto start = parse_hex_digits(range.first(dash));
    const auto end = parse_hex_digits(range.sliced(dash + 1));
    const auto file_offset = parse_hex_digits(offset);
    const auto inode_number = parse_decimal(inode);
    // A range whose end is below its start is rejected; an empty range is accepted and never
    // matches in mapping_at.
    if (!start || !end || !file_offset || !inode_number || *end < *start)
        return bad();
    // The path column is padded with spaces; only the padding is dropped, so paths with inner
    // spaces survive. Mappings without a path end up with an empty one.
    while (rest.startsWith(' '))
        rest = rest.sliced(1);
    mapping.start = *start;
    mapping.end = *end;
    mapping.file_offset = *file_offset;
    mapping.inode = *inode_number;
    // decodeName undoes the file-name encoding, matching encodeName when OfflineSymbols::add opens
    // the file.
    mapping.path = QFile::decodeName(rest.toByteArray());
    return mapping;
}

std::expected<QList<CrashMapping>, QString> parse_maps(QByteArrayView text)
{
    QList<CrashMapping> maps;
    Cursor cursor(text);
    while (auto line = cursor.line()) {
        // Checked before appending, so at most kMaxMappings lines are accepted.
        if (maps.size() == kMaxMappings)
            return std::unexpected(QStringLiteral("too many memory map lines"));
        auto mapping = parse_mapping(*line);
        if (!mapping)
            return std::unexpected(mapping.error());
        maps.append(*mapping);
    }
    // A last line without a newline means the map was cut short.
    if (!cursor.rest().isEmpty())
        return std::unexpected(QStringLiteral("the memory map ends inside a line"));
    return maps;
}

// The kernel appends this to a mapping's path when its file has been deleted.
const QString kDeletedSuffix = QStringLiteral(" (deleted)");

QString demangle(const QByteArray &symbol)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, freed below, and sets status 0 on success; names
    // that are not mangled, such as C functions, fail and are returned as given.
    char *demangled = abi::__cxa_demangle(symbol.constData(), nullptr, nullptr, &status);
    QString name = status == 0 && demangled != nullptr ? QString::fromUtf8(demangled) : QString::fromUtf8(symbol);
    std::free(demangled);
    return name;
}

// Names addresses offline from the modules' files, through libdwfl. Each
// module is reported at the address it had in the crashed process, so the
// saved addresses are looked up as they are.
class OfflineSymbols {
public:
    OfflineSymbols()
    {
        // Static because the callbacks hold its address for the whole session; it is left null.
        static char *debuginfo_path = nullptr;
        static const Dwfl_Callbacks callbacks = {
            .find_elf = dwfl_build_id_find_elf,
            .find_debuginfo = dwfl_standard_find_debuginfo,
            .section_address = dwfl_offline_section_address,
            .debuginfo_path = &debuginfo_path,
        };
        // dwfl_begin can fail; every member then checks dwfl_ for null, and frames stay unnamed.
        dwfl_ = dwfl_begin(&callbacks);
        // Opens the reporting phase: add() reports modules into it, and finish_reporting must
        // close it before frames_at looks anything up.
        if (dwfl_ != nullptr)
            dwfl_report_begin(dwfl_);
    }
    ~OfflineSymbols()
    {
        if (dwfl_ != nullptr)
            dwfl_end(dwfl_);
    }
    OfflineSymbols(const OfflineSymbols &) = delete;
    OfflineSymbols &operator=(const OfflineSymbols &) = delete;

    // Reports the module whose first mapping starts at `base`, when its file
    // is still the one that was mapped (same inode).
    void add(const CrashMapping &mapping, std::uint64_t base)
    {
        // Only absolute paths to files that still exist are reported: pseudo mappings such as
        // "[stack]", mappings without a path and deleted files are skipped.
        if (dwfl_ == nullptr || !mapping.path.startsWith(QLatin1Char('/')) || mapping.path.endsWith(kDeletedSuffix))
            return;
        // Key path@base, e.g. "/usr/lib/libc.so.6@7f12a0000000": many frames in one module report
        // it once, while the same file at two bases is reported twice.
        const QString key = mapping.path + QLatin1Char('@') + QString::number(base, 16);
        if (reported_.contains(key))
            return;
        reported_.insert(key);
        const QByteArray path = QFile::encodeName(mapping.path);
        // Non-blocking: a damaged report could name a FIFO.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return;
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_ino != mapping.inode) {
            ::close(fd);  // gone, replaced since the crash, or not a file
            return;
        }
        // On success libdwfl takes ownership of fd and closes it at dwfl_end; only a failed report
        // closes it here.
        if (dwfl_report_elf(dwfl_, path.constData(), path.constData(), fd, base, false) == nullptr)
            ::close(fd);
    }

    void finish_reporting()
    {
        // Called once, after the last add(); lookups made before this would not find the reported
        // modules.
        if (dwfl_ != nullptr)
            dwfl_report_end(dwfl_, nullptr, nullptr);
    }

    // The frames at one address: the function the address is in, and before
    // it, innermost first, each call inlined into it there. Unknown parts
    // stay empty.
    QList<CrashFrame> frames_at(const CrashFrame &at, std::uint64_t lookup) const
    {
        // Starts as the given frame, with its address, module and offset; returned as is when no
        // reported module covers lookup.
        QList<CrashFrame> frames{at};
        Dwfl_Module *module = dwfl_ != nullptr ? dwfl_addrmodule(dwfl_, lookup) : nullptr;
        if (module == nullptr)
            return frames;
        CrashFrame &outer = frames.first();
        if (const char *symbol = dwfl_module_addrname(module, lookup)) {
            // Without the symbol's version ("@@GLIBC_2.34"): no C++ name has an '@'.
            const char *version = std::strchr(symbol, '@');
            outer.function = demangle(version == nullptr ? QByteArray(symbol) : QByteArray(symbol, version - symbol));
        }
        // Source file and line from the line table; when absent, both stay as the caller gave
        // them.
        if (Dwfl_Line *line = dwfl_module_getsrc(module, lookup)) {
            int number = 0;
            if (const char *source = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
                outer.file = QString::fromUtf8(source);
                outer.line = number;
            }
        }
        // When calls are inlined there, their list already ends with the function itself, carrying
        // the outermost call's line, so it replaces the single frame.
        QList<CrashFrame> inlined = inlined_calls(module, lookup, outer);
        if (inlined.isEmpty())
            return frames;
        return inlined;
    }

private:
    // The inlined calls at `lookup`, innermost first, followed by `outer`
    // with the line of the outermost call; empty when nothing is inlined
    // there. The innermost keeps the line `outer` was given.
    static QList<CrashFrame> inlined_calls(Dwfl_Module *module, std::uint64_t lookup, CrashFrame outer)
    {
        // bias is the difference between the module's DWARF addresses and the process addresses,
        // so lookup - bias is the address DWARF knows.
        Dwarf_Addr bias = 0;
        Dwarf_Die *unit = dwfl_module_addrdie(module, lookup, &bias);
        if (unit == nullptr)
            return {};
        Dwarf_Die *scopes = nullptr;
        // The scopes containing the address, innermost first, in a malloc'd array freed after the
        // loop.
        const int count = dwarf_getscopes(unit, lookup - bias, &scopes);
        if (count <= 0)
            return {};
        Dwarf_Files *files = nullptr;
        std::size_t file_count = 0;
        // Without the file table, call-site files stay empty, but call lines are still read.
        if (dwarf_getsrcfiles(unit, &files, &file_count) != 0)
            files = nullptr;
        QList<CrashFrame> frames;
        QString file = outer.file;
        int line = outer.line;
        for (int i = 0; i < count; ++i) {
            Dwarf_Die *scope = &scopes[i];
            const int tag = dwarf_tag(scope);
            // Scopes past the enclosing function are not inlined into it, so the walk stops there.
            if (tag == DW_TAG_subprogram)
                break;
            if (tag != DW_TAG_inlined_subroutine)
                continue;
            // Each inlined frame keeps the outer frame's address, module and offset and only gets
            // its own name and position.
            CrashFrame frame = outer;
            frame.function = die_name(scope);
            // Example: a() inlines b() at a.cpp:10, b() inlines c() at b.h:5, and the fault is in
            // c at c.h:3; the frames come out as c c.h:3, then b b.h:5, then a a.cpp:10.
            frame.file = file;
            frame.line = line;
            frames.append(frame);
            // Where it was inlined is the line of the frame around it.
            Dwarf_Attribute attribute;
            Dwarf_Word value = 0;
            // Cleared first, so a missing call-site attribute leaves the next frame without a
            // position instead of a stale one.
            file.clear();
            line = 0;
            if (files != nullptr && dwarf_formudata(dwarf_attr(scope, DW_AT_call_file, &attribute), &value) == 0 &&
                value < file_count) {
                if (const char *name = dwarf_filesrc(files, value, nullptr, nullptr))
                    file = QString::fromUtf8(name);
            }
            // A line above INT_MAX stays 0.
            if (dwarf_formudata(dwarf_attr(scope, DW_AT_call_line, &attribute), &value) == 0 && value <= INT_MAX)
                line = static_cast<int>(value);
        }
        std::free(scopes);
        // Only lexical blocks were passed, so nothing is inlined here and the caller keeps its
        // single frame.
        if (frames.isEmpty())
            return {};
        outer.file = file;
        outer.line = line;
        frames.append(outer);
        return frames;
    }

    // The inlined function's full name: its linkage name demangled, or else
    // its plain name.
    static QString die_name(Dwarf_Die *die)
    {
        Dwarf_Attribute attribute;
        // dwarf_attr_integrate also follows an abstract origin or specification, where an inlined
        // call's name usually lives; DW_AT_MIPS_linkage_name is an older form of the same
        // attribute.
        for (const unsigned int name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
            if (const char *linkage = dwarf_formstring(dwarf_attr_integrate(die, name, &attribute)))
                return demangle(QByteArray(linkage));
        }
        const char *plain = dwarf_diename(die);
        return plain != nullptr ? QString::fromUtf8(plain) : QString();
    }

    Dwfl *dwfl_ = nullptr;
    // Keys from add(), recorded before the file is opened, so a file that fails is tried only once
    // per base.
    QSet<QString> reported_;
};

// Linear scan: the first mapping containing the address, with its end exclusive; null when the
// address lies in no mapping.
const CrashMapping *mapping_at(const QList<CrashMapping> &maps, std::uint64_t address)
{
    for (const auto &mapping : maps) {
        if (address >= mapping.start && address < mapping.end)
            return &mapping;
    }
    return nullptr;
}

// Where the module holding `mapping` begins: its nearest mapping at or
// below it of the same file with file offset 0.
std::uint64_t module_base(const QList<CrashMapping> &maps, const CrashMapping &mapping)
{
    // Example: a file mapped at 0x1000 (offset 0), 0x2000 (offset 0x1000) and 0x5000 (offset
    // 0x4000) gives base 0x1000 for all three; the nearest such start handles a file mapped twice.
    std::optional<std::uint64_t> base;
    for (const auto &other : maps) {
        if (other.path == mapping.path && other.inode == mapping.inode && other.file_offset == 0 &&
            other.start <= mapping.start && (!base || other.start > *base))
            base = other.start;
    }
    // With no offset-0 mapping left, the start minus the file offset is used, clamped at zero;
    // e.g. start 0x7000 and offset 0x3000 give 0x4000.
    return base.value_or(mapping.start - std::min(mapping.start, mapping.file_offset));
}

QString module_path(const QString &path)
{
    // Only the module name shown loses the suffix; add() still sees the original path and skips
    // the file.
    return path.endsWith(kDeletedSuffix) ? path.chopped(kDeletedSuffix.size()) : path;
}

bool remove_file(const QString &path, const QString &why)
{
    // Callers ignore the result; a file that cannot be removed is found again on the next listing.
    qCWarning(lcCrashReports).noquote() << "removing crash report" << QFileInfo(path).fileName() << "-" << why;
    return QFile::remove(path);
}

bool is_partial_report_name(const QString &name)
{
    // The name a report has before its rename, e.g. "crash-12-34.crash.tmp"; at most 20 digits for
    // the seconds and 10 for the pid.
    static const QRegularExpression pattern(QStringLiteral("^crash-[0-9]{1,20}-[0-9]{1,10}\\.crash\\.tmp$"));
    return pattern.match(name).hasMatch();
}

// Keeps the file name with the parsed report, so sorting can break ties on it and trimming can
// remove the file.
struct LoadedReport {
    QString id;
    RawCrashReport raw;
};

std::expected<RawCrashReport, QString> load_report(const QFileInfo &entry)
{
    // isFile follows links, so the link check comes first: a link, even to a regular file, is
    // refused.
    if (entry.isSymLink() || !entry.isFile())
        return std::unexpected(QStringLiteral("not a regular file"));
    // The size from the listing is checked first; reading one byte past the limit then also
    // catches a file that grew since.
    if (entry.size() > kMaxCrashReportBytes)
        return std::unexpected(QStringLiteral("larger than %1 bytes").arg(kMaxCrashReportBytes));
    QFile file(entry.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(file.errorString());
    const QByteArray content = file.read(kMaxCrashReportBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(file.errorString());
    if (content.size() > kMaxCrashReportBytes)
        return std::unexpected(QStringLiteral("larger than %1 bytes").arg(kMaxCrashReportBytes));
    return parse_crash_report(content);
}

}  // namespace

// Empty for any signal outside the table.
QString signal_name(int signal)
{
    const SignalText *entry = find_signal(signal);
    return entry ? QString::fromLatin1(entry->name) : QString();
}

QString signal_description(int signal)
{
    const SignalText *entry = find_signal(signal);
    return entry ? QString::fromLatin1(entry->description) : QString();
}

std::expected<RawCrashReport, QString> parse_crash_report(QByteArrayView text)
{
    Cursor cursor(text);
    // The first line must be exactly the version-1 header; anything else, including an empty file,
    // is not a report.
    const auto header = cursor.line();
    if (!header || *header != QByteArrayView("orvik-crash-report 1"))
        return std::unexpected(QStringLiteral("not a crash report"));

    RawCrashReport report;
    QSet<QByteArray> seen;
    bool has_maps = false;
    // Member lines until "maps"; they may come in any order, and `frame` lines keep theirs.
    while (auto line = cursor.line()) {
        if (*line == QByteArrayView("maps")) {
            has_maps = true;
            break;
        }
        QByteArrayView value = *line;
        const QByteArrayView key = take_field(value);
        // Every key but `frame` may appear once; seen also serves the required and forbidden
        // checks after the loop.
        if (key != QByteArrayView("frame")) {
            if (seen.contains(key.toByteArray()))
                return std::unexpected(QStringLiteral("`%1` given twice").arg(QString::fromUtf8(key)));
            seen.insert(key.toByteArray());
        }
        const auto bad = [&key] { return std::unexpected(QStringLiteral("bad `%1`").arg(QString::fromUtf8(key))); };
        if (key == QByteArrayView("kind")) {
            if (value == QByteArrayView("signal"))
                report.kind = RawCrashReport::Kind::Signal;
            else if (value == QByteArrayView("exception"))
                report.kind = RawCrashReport::Kind::Exception;
            else
                return bad();
        } else if (key == QByteArrayView("signal")) {
            const auto number = parse_decimal(value);
            // Clamped before the int cast so a huge number cannot wrap onto a listed signal:
            // 4294967307 (2^32 + 11) would otherwise become 11. Only listed values reach the cast
            // below.
            if (!number || !find_signal(static_cast<int>(std::min<std::uint64_t>(*number, 1024))))
                return bad();
            report.signal = static_cast<int>(*number);
        } else if (key == QByteArrayView("time")) {
            const auto seconds = parse_decimal(take_field(value));
            const auto nanoseconds = parse_decimal(value);
            // "time <seconds> <nanoseconds>": nanoseconds below one second, seconds at most
            // kLastSecond, so the casts and the later QDateTime stay in range; "time 5" alone
            // fails on the empty second field.
            if (!seconds || !nanoseconds || *nanoseconds >= 1'000'000'000 || *seconds > kLastSecond)
                return bad();
            report.seconds = static_cast<std::int64_t>(*seconds);
            report.nanoseconds = static_cast<std::int64_t>(*nanoseconds);
        } else if (key == QByteArrayView("thread") || key == QByteArrayView("pid")) {
            // Only their form is checked; neither value is kept.
            if (!parse_decimal(value))
                return bad();
        } else if (key == QByteArrayView("release")) {
            // Kept as written, including any spaces after the first.
            report.release = QString::fromUtf8(value);
        } else if (key == QByteArrayView("type") || key == QByteArrayView("message")) {
            const auto length = parse_decimal(value);
            if (!length || *length > static_cast<std::uint64_t>(kMaxText))
                return bad();
            // Exactly that many bytes follow on the next line, then a newline, e.g. "message 5"
            // then "hello".
            const auto bytes = cursor.counted(static_cast<qsizetype>(*length));
            if (!bytes)
                return bad();
            (key == QByteArrayView("type") ? report.type : report.message) = QString::fromUtf8(*bytes);
        } else if (key == QByteArrayView("frame")) {
            const auto address = parse_address(value);
            if (!address)
                return bad();
            // Addresses keep file order, innermost first.
            if (report.frames.size() == kMaxFrames)
                return std::unexpected(QStringLiteral("more than %1 frames").arg(kMaxFrames));
            report.frames.append(*address);
        } else {
            // An unknown key rejects the whole report; the quoted key is cut to 40 bytes.
            return std::unexpected(QStringLiteral("unknown member `%1`")
                                       .arg(QString::fromUtf8(key.first(std::min<qsizetype>(key.size(), 40)))));
        }
    }
    // The loop also ends when the text runs out without a "maps" line.
    if (!has_maps)
        return std::unexpected(QStringLiteral("truncated before the memory map"));
    for (const char *required : {"kind", "time", "release"}) {
        if (!seen.contains(required))
            return std::unexpected(QStringLiteral("`%1` is missing").arg(QLatin1StringView(required)));
    }
    // A signal report needs `signal` and neither `type` nor `message`; an exception report needs a
    // non-empty `type`, may have `message`, and no `signal`.
    if (report.kind == RawCrashReport::Kind::Signal) {
        if (!seen.contains("signal") || seen.contains("type") || seen.contains("message"))
            return std::unexpected(QStringLiteral("a signal report needs `signal` and no exception"));
    } else if (seen.contains("signal") || !seen.contains("type") || report.type.isEmpty()) {
        return std::unexpected(QStringLiteral("an exception report needs `type` and no signal"));
    }

    const QByteArrayView rest = cursor.rest();
    // The tail must be the map followed by "end\n" with nothing after it; chopping 4 bytes keeps
    // the map's final newline, which parse_maps needs: "a\nend\n" leaves "a\n".
    if (rest != QByteArrayView("end\n") && !rest.endsWith("\nend\n"))
        return std::unexpected(QStringLiteral("truncated: no end marker"));
    auto maps = parse_maps(rest.chopped(4));
    if (!maps)
        return std::unexpected(maps.error());
    report.maps = std::move(*maps);
    return report;
}

CrashReport symbolise_crash_report(const QString &id, const RawCrashReport &raw)
{
    CrashReport report;
    report.id = id;
    report.seconds = raw.seconds;
    report.nanoseconds = raw.nanoseconds;
    report.release = raw.release;
    if (raw.kind == RawCrashReport::Kind::Signal) {
        report.kind = QStringLiteral("signal");
        report.type = signal_name(raw.signal);
        report.message = signal_description(raw.signal);
    } else {
        report.kind = QStringLiteral("exception");
        report.type = raw.type;
        report.message = raw.message;
    }

    OfflineSymbols symbols;
    for (const std::uint64_t address : raw.frames) {
        CrashFrame frame;
        frame.address = address;
        // The offset stays the raw address for frames outside every mapping.
        frame.offset = address;
        const CrashMapping *mapping = mapping_at(raw.maps, address);
        if (mapping != nullptr) {
            const std::uint64_t base = module_base(raw.maps, *mapping);
            frame.module = module_path(mapping->path);
            // e.g. address 0x7f0000001234 in a module based at 0x7f0000000000 gives offset 0x1234.
            frame.offset = address - base;
            symbols.add(*mapping, base);
        }
        report.frames.append(frame);
    }
    // Two passes: every module must be reported, and reporting ended, before any lookup.
    symbols.finish_reporting();
    // Moves the unresolved frames out and leaves report.frames empty for the expanded ones.
    QList<CrashFrame> placed = std::exchange(report.frames, {});
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const CrashFrame &frame = placed[i];
        if (frame.module.isEmpty()) {
            report.frames.append(frame);
            continue;
        }
        // Frames other than the faulting instruction hold return addresses:
        // the call is the instruction before.
        const bool exact = raw.kind == RawCrashReport::Kind::Signal && i == 0;
        // The frame keeps its recorded address; only the lookup uses the adjusted one.
        report.frames.append(symbols.frames_at(frame, exact || frame.address == 0 ? frame.address : frame.address - 1));
    }
    return report;
}

bool is_crash_report_id(const QString &id)
{
    // Anchored at both ends, so a matching id can never carry a directory part.
    static const QRegularExpression pattern(QStringLiteral("^crash-[0-9]{1,20}-[0-9]{1,10}\\.crash$"));
    return pattern.match(id).hasMatch();
}

std::expected<QList<CrashReport>, QString> pending_crash_reports(const QString &dir)
{
    QList<LoadedReport> loaded;
    const QDir folder(dir);
    // A missing directory means no reports, not an error.
    if (!folder.exists())
        return QList<CrashReport>{};
    // Partial files modified before this moment are removed; younger ones may still be in the
    // middle of being written and are left.
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-kStalePartialSeconds);
    const auto entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (is_partial_report_name(name)) {
            if (entry.lastModified().toUTC() < stale)
                remove_file(entry.filePath(), QStringLiteral("left unfinished"));
            continue;
        }
        // Other files in the directory are left alone.
        if (!is_crash_report_id(name))
            continue;
        auto raw = load_report(entry);
        if (!raw) {
            // Gone meanwhile (discarded while this ran) is not damage.
            if (QFileInfo::exists(entry.filePath()) || entry.isSymLink())
                remove_file(entry.filePath(), raw.error());
            continue;
        }
        loaded.append(LoadedReport{name, std::move(*raw)});
    }
    // Oldest crash first, with ties broken by file name, so the order is total and the same on
    // every run.
    std::sort(loaded.begin(), loaded.end(), [](const LoadedReport &a, const LoadedReport &b) {
        return std::tie(a.raw.seconds, a.raw.nanoseconds, a.id) < std::tie(b.raw.seconds, b.raw.nanoseconds, b.id);
    });
    // Surplus reports, oldest first, are deleted from disk, not just left out.
    while (loaded.size() > kMaxPendingCrashReports) {
        remove_file(folder.filePath(loaded.first().id), QStringLiteral("more reports than are kept"));
        loaded.removeFirst();
    }
    QList<CrashReport> reports;
    for (const LoadedReport &report : loaded)
        reports.append(symbolise_crash_report(report.id, report.raw));
    return reports;
}

std::expected<void, QString> check_crash_report_id(const QString &id)
{
    // The error quotes at most 100 characters of the id.
    const QString shown = id.left(100);
    // Gives a clearer message for paths; the pattern below would reject these as well.
    if (id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) || id.contains(QStringLiteral("..")))
        return std::unexpected(QStringLiteral("crash report id must be a plain file name, not a path: ") + shown);
    if (!is_crash_report_id(id))
        return std::unexpected(QStringLiteral("not a crash report id: ") + shown);
    return {};
}

std::expected<void, QString> discard_crash_report(const QString &dir, const QString &id)
{
    // Checked here too, so this function holds its own rule even when called without the command
    // layer.
    if (auto checked = check_crash_report_id(id); !checked)
        return checked;
    const QString path = QDir(dir).filePath(id);
    const QFileInfo entry(path);
    // Already gone counts as success, so discarding twice, or after pending_crash_reports removed
    // the file, is not an error; a dangling link is still removed.
    if (!entry.exists() && !entry.isSymLink())
        return {};
    QFile file(path);
    if (!file.remove())
        return std::unexpected(QStringLiteral("could not discard crash report %1: %2").arg(id, file.errorString()));
    return {};
}

QJsonObject to_json(const CrashReport &report)
{
    // Lower-case, unpadded, e.g. 4660 gives "0x1234"; as strings because JSON numbers, read as
    // doubles, cannot hold every 64-bit address exactly.
    const auto hex = [](std::uint64_t value) { return QStringLiteral("0x") + QString::number(value, 16); };
    QJsonArray frames;
    for (const CrashFrame &frame : report.frames) {
        frames.append(QJsonObject{
            {QStringLiteral("function"), frame.function},
            {QStringLiteral("file"), frame.file},
            {QStringLiteral("line"), frame.line},
            {QStringLiteral("module"), frame.module},
            {QStringLiteral("address"), hex(frame.address)},
            {QStringLiteral("offset"), hex(frame.offset)},
        });
    }
    // Only whole seconds reach the JSON; the nanoseconds are dropped.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(report.seconds, Qt::UTC);
    return QJsonObject{
        {QStringLiteral("id"), report.id},           {QStringLiteral("time"), time.toString(Qt::ISODate)},
        {QStringLiteral("kind"), report.kind},       {QStringLiteral("type"), report.type},
        {QStringLiteral("message"), report.message}, {QStringLiteral("release"), report.release},
        {QStringLiteral("frames"), frames},
    };
}

}  // namespace orvik::native
