#include "app/orvik-cli/cli.h"

#include "app/display_platform.h"
#include "app/orvik-cli/dictate_command.h"
#include "app/orvik-cli/invoke_arguments.h"
#include "app/orvik-cli/lookup_app_command.h"
#include "app/orvik-cli/postprocess_command.h"
#include "app/orvik-cli/usage.h"
#include "bridge/json.h"
#include "src/wiring/native_layer.h"

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <memory>

namespace orvik::cli {
namespace {

// The clipboard lives in the process that owns it: a command that left text
// there (a paste, a copy) keeps this process alive until another
// application has fetched it, or this long.
constexpr auto kClipboardHandOverLimit = std::chrono::seconds(2);

int fail(std::FILE *err, const QString &message)
{
    std::fprintf(err, "%s\n", qPrintable(message));
    return 1;
}

// Most commands use the display (clipboard, windows, keystrokes) and need a
// GUI application object. Commands known to need none start without one,
// which saves the platform plugin's start-up (fonts, display connection) on
// every call of a script.
bool needs_gui_application(const QString &command, const QJsonObject &args)
{
    if (command == QLatin1StringView("transcribe_microphone_audio"))
        return args.value(QLatin1StringView("copyToClipboard")).toBool();
    if (command.startsWith(QLatin1StringView("orvik_secure_session_")))
        return false;  // the keychain is reached over D-Bus, not the display
    return true;
}

std::unique_ptr<QCoreApplication> make_application(int &argc, char **argv, bool gui)
{
    if (!gui)
        return std::make_unique<QCoreApplication>(argc, argv);
    app::choose_display_platform();
    return std::make_unique<QApplication>(argc, argv);
}

int invoke(int &argc, char **argv, const QString &command, const QByteArray &json_args, std::FILE *out, std::FILE *err)
{
    const auto parsed = parse_invoke_arguments(json_args);
    if (!parsed)
        return fail(err, parsed.error());
    const QJsonObject &args = *parsed;

    const auto application = make_application(argc, argv, needs_gui_application(command, args));
    native::NativeLayer layer;
    int code = 1;
    layer.bridge().invoke(command, args, [&](bridge::Result result) {
        if (result) {
            std::fprintf(out, "%s\n", bridge::toJsonText(*result).constData());
            code = 0;
        } else {
            std::fprintf(err, "%s\n", qPrintable(result.error()));
        }
        std::fflush(out);
        std::fflush(err);
        layer.shell().clipboard().when_content_taken(kClipboardHandOverLimit,
                                                     [&code] { QCoreApplication::exit(code); });
    });
    QCoreApplication::exec();
    return code;
}

}  // namespace

int run(int &argc, char **argv, std::FILE *out, std::FILE *err)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() < 2)
        return print_usage(err, 2);
    const QString &sub = arguments.at(1);
    if (sub == QLatin1StringView("postprocess"))
        return runPostprocess(arguments.mid(2), out, err);
    if (sub == QLatin1StringView("invoke")) {
        if (arguments.size() < 3 || arguments.size() > 4)
            return print_usage(err, 2);
        QByteArray json;
        if (arguments.size() == 4) {
            auto read = read_invoke_arguments(arguments.at(3));
            if (!read)
                return fail(err, read.error());
            json = std::move(*read);
        }
        return invoke(argc, argv, arguments.at(2), json, out, err);
    }
    if (sub == QLatin1StringView("dictate")) {
        const QStringList rest = arguments.mid(2);
        if (dictateWantsHelp(rest))
            return printDictateUsage(out);
        const auto application = make_application(argc, argv, false);
        native::NativeLayer layer;
        return dictateCommand(rest, layer, out, err);
    }
    if (sub == QLatin1StringView("lookup-app"))
        return lookupAppCommand(arguments.mid(2), out, err);
    std::fprintf(err, "orvik-cli: unknown subcommand '%s'\n", qPrintable(sub));
    return print_usage(err, 2);
}

}  // namespace orvik::cli
