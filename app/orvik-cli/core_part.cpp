/*
 * Entry of the core part for `invoke COMMAND [ARGS]`: it reads and parses the JSON arguments, then
 * either runs the command in this process or replaces itself with the desktop part. Only
 * transcribe_microphone_audio without copyToClipboard runs here, through a dispatcher that holds
 * just the transcribe command. Any other command gets its raw argument bytes as a fresh standard
 * input, and the desktop part is started with "-". Arguments are parsed first, so malformed input
 * fails before the larger program loads.
 */
#include "app/orvik-cli/core_part.h"

#include "app/orvik-cli/hand_over.h"
#include "app/orvik-cli/invoke_arguments.h"
#include "app/orvik-cli/usage.h"
#include "bridge/json.h"
#include "src/lib/command_dispatcher.h"
#include "src/service/transcribe_command.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace orvik::cli {
namespace {

int fail(std::FILE *err, const QString &message)
{
    std::fprintf(err, "%s\n", qPrintable(message));
    return 1;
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
    // The application object has to exist before the dispatcher's callback can end the run through
    // QCoreApplication::exit.
    const QCoreApplication application(argc, argv);
    QThreadPool async_pool;
    QThreadPool blocking_pool;
    native::CommandDispatcher dispatcher(async_pool, blocking_pool);
    // Only the transcribe command is registered, which matches what runs_here lets through.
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

// Arguments already read from a file or standard input are handed on
// through a fresh standard input, so the desktop part reads exactly them
// and a file changed meanwhile makes no difference.
int hand_over_invoke(const char *program, const QString &command, const QByteArray &json, std::FILE *err)
{
    // MFD_CLOEXEC covers only this descriptor; the copy that dup2 makes as standard input lacks
    // that flag and so survives execv.
    const int fd = ::memfd_create("orvik-cli-arguments", MFD_CLOEXEC);
    if (fd < 0)
        return fail(
            err,
            QStringLiteral("could not hand the arguments on: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    qsizetype written = 0;
    while (written < json.size()) {
        const ssize_t n = ::write(fd, json.constData() + written, static_cast<size_t>(json.size() - written));
        // An interrupted write is retried; a zero-length or failed write aborts the hand-over.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return fail(err, QStringLiteral("could not hand the arguments on: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        written += n;
    }
    // Rewinding is needed because the writes left the offset at the end, so the desktop part would
    // otherwise read nothing.
    if (::lseek(fd, 0, SEEK_SET) != 0 || ::dup2(fd, STDIN_FILENO) < 0) {
        ::close(fd);
        return fail(
            err,
            QStringLiteral("could not hand the arguments on: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    // "-" makes the desktop part read the arguments from the standard input just set up.
    return hand_over(kDesktopPartName, {program, "invoke", command.toStdString(), "-"}, err);
}

}  // namespace

int run_core_part(int &argc, char **argv, std::FILE *out, std::FILE *err)
{
    // argv[1] must be `invoke`, and at most one arguments operand may follow the command.
    if (argc < 3 || argc > 4 || std::strcmp(argv[1], "invoke") != 0)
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
    if (runs_here(command, *args)) {
        json = QByteArray();  // the parsed arguments hold all of it now
        return invoke_here(argc, argv, command, *args, out, err);
    }
    return hand_over_invoke(argv[0], command, json, err);
}

}  // namespace orvik::cli
