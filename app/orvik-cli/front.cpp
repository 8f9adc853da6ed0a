/*
 * The front's entry. Help, version and the four instance requests (toggle, start, stop, show) are
 * answered in this process, as is an invoke of transcribe_microphone_audio that copies nothing.
 * Other invokes, and the postprocess, dictate and lookup-app subcommands, go to the desktop part,
 * which replaces this process through execv. For invoke, the arguments are read and parsed here
 * first, and the bytes read are handed over through standard input, so the desktop part sees the
 * same input.
 */
#include "app/orvik-cli/front.h"

#include "app/orvik-cli/invoke_arguments.h"
#include "bridge/json.h"
#include "src/lib/app_identity.h"
#include "src/lib/command_dispatcher.h"
#include "src/service/transcribe_command.h"
#include "src/shell/instance_client.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace orvik::cli {
namespace {

int fail(std::FILE *err, const QString &message)
{
    std::fprintf(err, "%s\n", qPrintable(message));
    return 1;
}

// Maps a subcommand to a request for the running app, or to nothing for every other subcommand.
std::optional<native::InstanceRequest> instance_request_for(const QString &sub)
{
    if (sub == QLatin1StringView("toggle"))
        return native::InstanceRequest::Toggle;
    if (sub == QLatin1StringView("start"))
        return native::InstanceRequest::Start;
    if (sub == QLatin1StringView("stop"))
        return native::InstanceRequest::Stop;
    if (sub == QLatin1StringView("show"))
        return native::InstanceRequest::Show;
    return std::nullopt;
}

int send_to_instance(int &argc, char **argv, native::InstanceRequest request, std::FILE *err)
{
    const QCoreApplication application(argc, argv);
    // A failed send prints its error and exits with 1; success exits with 0 and no output.
    if (auto sent = native::send_instance_request(request); !sent)
        return fail(err, sent.error());
    return 0;
}

// An upload whose text stays in the answer needs neither the display nor
// the keychain; a copy to the clipboard needs the desktop part.
bool runs_here(const QString &command, const QJsonObject &args)
{
    return command == QLatin1StringView("transcribe_microphone_audio") &&
           !args.value(QLatin1StringView("copyToClipboard")).toBool();
}

int invoke_here(int &argc, char **argv, const QString &command, const QJsonObject &args, std::FILE *out, std::FILE *err)
{
    const QCoreApplication application(argc, argv);
    QThreadPool async_pool;
    QThreadPool blocking_pool;
    native::CommandDispatcher dispatcher(async_pool, blocking_pool);
    native::register_transcribe_command(dispatcher, nullptr);
    int code = 1;
    dispatcher.dispatch(command, args, [&code, out, err](bridge::Result result) {
        if (result) {
            std::fprintf(out, "%s\n", bridge::toJsonText(*result).constData());
            code = 0;
        } else {
            std::fprintf(err, "%s\n", qPrintable(result.error()));
        }
        QCoreApplication::exit(code);
    });
    QCoreApplication::exec();
    return code;
}

// The desktop part lies in the private library folder of an installed
// tree, or beside this program in a build tree.
std::optional<std::filesystem::path> desktop_part()
{
    // /proc/self/exe resolves to this program's real path even when it was started through a
    // symlink or a relative name, so the search does not depend on the working directory.
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    const auto dir = self.parent_path();
    // The installed layout is tried first: for /usr/bin/orvik-cli that is
    // /usr/lib/orvik/orvik-cli-desktop, then /usr/bin/orvik-cli-desktop; only an executable
    // candidate counts.
    for (const auto &candidate : {dir.parent_path() / "lib" / "orvik" / kDesktopPartName, dir / kDesktopPartName}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// Replaces this process with the desktop part, given `arguments` (the
// first is this program's name, kept for its messages). Returns only on
// failure.
int hand_over(const std::vector<std::string> &arguments, std::FILE *err)
{
    const auto part = desktop_part();
    if (!part) {
        std::fprintf(err, "orvik-cli: %s is missing beside this program\n", kDesktopPartName);
        return 1;
    }
    // The pointers borrow from `arguments`, which outlives execv; execv takes non-const pointers
    // but does not modify the strings.
    std::vector<char *> argv;
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    // Pending output in every stdio stream is flushed, since execv discards unwritten buffers.
    std::fflush(nullptr);
    ::execv(part->c_str(), argv.data());
    // Reached only when execv failed, with errno describing why.
    std::fprintf(err, "orvik-cli: could not run %s: %s\n", part->c_str(), std::strerror(errno));
    return 1;
}

// Arguments already read from a file or standard input are handed on
// through a fresh standard input, so the desktop part reads exactly them
// and a file changed meanwhile makes no difference.
int hand_over_invoke(const char *program, const QString &command, const QByteArray &json, std::FILE *err)
{
    // MFD_CLOEXEC keeps this descriptor from leaking, while the dup2 copy as standard input
    // carries no close-on-exec flag and survives execv.
    const int fd = ::memfd_create("orvik-cli-arguments", MFD_CLOEXEC);
    if (fd < 0)
        return fail(
            err,
            QStringLiteral("could not hand the arguments on: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    qsizetype written = 0;
    while (written < json.size()) {
        const ssize_t n = ::write(fd, json.constData() + written, static_cast<size_t>(json.size() - written));
        // Interrupted writes are retried; a zero-length or failed write ends the hand-over with an
        // error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return fail(err, QStringLiteral("could not hand the arguments on: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        written += n;
    }
    // The writes leave the offset at the end; without rewinding, the desktop part would read an
    // empty input.
    if (::lseek(fd, 0, SEEK_SET) != 0 || ::dup2(fd, STDIN_FILENO) < 0) {
        ::close(fd);
        return fail(
            err,
            QStringLiteral("could not hand the arguments on: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    // The desktop part gets `invoke COMMAND -` and reads the arguments back from standard input.
    return hand_over({program, "invoke", command.toStdString(), "-"}, err);
}

}  // namespace

int run_front(int &argc, char **argv, std::FILE *out, std::FILE *err)
{
    if (argc < 2)
        return print_usage(err, 2);
    const QString sub = QString::fromLocal8Bit(argv[1]);
    if (sub == QLatin1StringView("--help") || sub == QLatin1StringView("-h") || sub == QLatin1StringView("help"))
        return print_usage(out, 0);
    if (sub == QLatin1StringView("--version")) {
        std::fprintf(out, "%s %s\n", native::kProductName, native::kVersion);
        return 0;
    }
    if (const auto request = instance_request_for(sub)) {
        // Instance requests take no operands, so `orvik-cli toggle x` is a usage error.
        if (argc != 2)
            return print_usage(err, 2);
        return send_to_instance(argc, argv, *request, err);
    }
    if (sub == QLatin1StringView("invoke")) {
        if (argc < 3 || argc > 4)
            return print_usage(err, 2);
        const QString command = QString::fromLocal8Bit(argv[2]);
        QByteArray json;
        if (argc == 4) {
            auto read = read_invoke_arguments(QString::fromLocal8Bit(argv[3]));
            if (!read)
                return fail(err, read.error());
            json = std::move(*read);
        }
        const auto args = parse_invoke_arguments(json);
        if (!args)
            return fail(err, args.error());
        // Only a non-copying upload avoids the desktop part; for example, copyToClipboard: true
        // goes over.
        if (runs_here(command, *args))
            return invoke_here(argc, argv, command, *args, out, err);
        return hand_over_invoke(argv[0], command, json, err);
    }
    if (sub == QLatin1StringView("postprocess") || sub == QLatin1StringView("dictate") ||
        sub == QLatin1StringView("lookup-app"))
        return hand_over(std::vector<std::string>(argv, argv + argc), err);
    std::fprintf(err, "orvik-cli: unknown subcommand '%s'\n", argv[1]);
    return print_usage(err, 2);
}

}  // namespace orvik::cli
