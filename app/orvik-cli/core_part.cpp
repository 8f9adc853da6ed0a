#include "app/orvik-cli/core_part.h"

#include "app/orvik-cli/hand_over.h"
#include "app/orvik-cli/invoke_arguments.h"
#include "app/orvik-cli/usage.h"
#include "bridge/command_table.h"
#include "bridge/json.h"
#include "src/lib/command_dispatcher.h"
#include "src/service/transcribe_command.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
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

// An upload read straight from the arguments' text. Qt's JSON values hand
// text out as UTF-16, so the general path converts and copies a minute's
// recording several times over; here the base64 stays the bytes the parser
// read, and only the small rest goes through Qt's JSON for the argument
// check. Anything unusual (not an object, no text recording, a copy to the
// clipboard, a character outside ASCII) is left to the general path, which
// words its errors.
std::optional<int> upload_here(const QByteArray &json, std::FILE *out, std::FILE *err)
{
    auto document = nlohmann::json::parse(json.cbegin(), json.cend(), nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    const auto audio = document.find("audioBase64");
    if (audio == document.end() || !audio->is_string())
        return std::nullopt;
    if (const auto copy = document.find("copyToClipboard");
        copy != document.end() && copy->is_boolean() && copy->get<bool>())
        return std::nullopt;
    std::string base64 = std::move(audio->get_ref<std::string &>());
    if (std::ranges::any_of(base64, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    *audio = "";  // the check below still sees a text argument there
    const QJsonObject rest =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)))
            .object();

    const bridge::CommandSpec *command = bridge::findCommand(QStringLiteral("transcribe_microphone_audio"));
    if (const QString problem = bridge::checkArguments(*command, rest); !problem.isEmpty())
        return fail(err, problem);
    native::TranscriptionArgs args = native::transcription_args(native::CommandArgs(rest));
    args.audio_base64 = QByteArray::fromRawData(base64.data(), static_cast<qsizetype>(base64.size()));
    const bridge::Result result = native::transcribe_microphone_audio(args, nullptr);
    if (!result)
        return fail(err, result.error());
    std::fprintf(out, "%s\n", bridge::toJsonText(*result).constData());
    return 0;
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

// Arguments already read from a file or standard input are handed on
// through a fresh standard input, so the desktop part reads exactly them
// and a file changed meanwhile makes no difference.
int hand_over_invoke(const char *program, const QString &command, const QByteArray &json, std::FILE *err)
{
    const int fd = ::memfd_create("orvik-cli-arguments", MFD_CLOEXEC);
    if (fd < 0)
        return fail(
            err,
            QStringLiteral("could not hand the arguments on: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    qsizetype written = 0;
    while (written < json.size()) {
        const ssize_t n = ::write(fd, json.constData() + written, static_cast<size_t>(json.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return fail(err, QStringLiteral("could not hand the arguments on: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        written += n;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0 || ::dup2(fd, STDIN_FILENO) < 0) {
        ::close(fd);
        return fail(
            err,
            QStringLiteral("could not hand the arguments on: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    return hand_over(kDesktopPartName, {program, "invoke", command.toStdString(), "-"}, err);
}

}  // namespace

int run_core_part(int &argc, char **argv, std::FILE *out, std::FILE *err)
{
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
    if (command == QLatin1StringView("transcribe_microphone_audio")) {
        if (const auto code = upload_here(json, out, err))
            return *code;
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
