#include "app/orvik-cli/cli.h"

#include "app/display_platform.h"
#include "app/orvik-cli/dictate_command.h"
#include "app/orvik-cli/lookup_app_command.h"
#include "app/orvik-cli/postprocess_command.h"
#include "bridge/json.h"
#include "src/lib/app_identity.h"
#include "src/shell/instance_service.h"
#include "src/wiring/native_layer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <memory>
#include <optional>

namespace orvik::cli {
namespace {

constexpr char kUsage[] =
    "usage: orvik-cli invoke COMMAND [JSON-ARGS | @FILE | -]\n"
    "       orvik-cli lookup-app [--title T] [--bundle B] [--process P] [--rules FILE]\n"
    "       orvik-cli postprocess [--snippets FILE] [--no-voice-commands] [--language CODE] TEXT\n"
    "       orvik-cli dictate --file AUDIO [--streaming] [--mode MODE] [--backend URL] [--token-file FILE]\n"
    "       orvik-cli toggle | start | stop | show\n"
    "\n"
    "  invoke   run one native command through the app's dispatcher and print\n"
    "           its JSON result (exit 0) or its error text (exit 1). Arguments\n"
    "           are a JSON object, given inline, read from FILE with '@FILE'\n"
    "           or from standard input with '-'; without them the command\n"
    "           gets {}.\n"
    "  lookup-app\n"
    "           print the app suggestion for a window with that title,\n"
    "           application id and executable name as one JSON object\n"
    "           (appKey, suggest, caption, matchedBy). --rules reads your own\n"
    "           app rules (a JSON array, or settings with userRules) first.\n"
    "  postprocess\n"
    "           rewrite TEXT as a finished dictation is rewritten before\n"
    "           delivery (spoken language switches, voice commands, snippets)\n"
    "           and print exactly the result. FILE holds snippets as a JSON\n"
    "           array of {\"trigger\", \"expansion\"} objects; CODE is the current\n"
    "           spoken language (default auto). When a spoken switch changes\n"
    "           it, \"language: CODE\" goes to standard error.\n"
    "  dictate  play AUDIO into the dictation controller as if it were spoken,\n"
    "           upload it as the app does and print exactly the delivered\n"
    "           text (see orvik-cli dictate --help).\n"
    "  toggle, start, stop\n"
    "           start or stop a dictation in the running Orvik, as its hotkey\n"
    "           does; bind `orvik-cli toggle` to a key in your desktop's\n"
    "           shortcut settings.\n"
    "  show     open the running Orvik's window.\n"
    "           These four exit 1 with \"Orvik is not running\" when it is not.\n";

// The clipboard lives in the process that owns it: a command that left text
// there (a paste, a copy) keeps this process alive until another
// application has fetched it, or this long.
constexpr auto kClipboardHandOverLimit = std::chrono::seconds(2);

int usage(std::FILE *stream, int code)
{
    std::fputs(kUsage, stream);
    return code;
}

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

// The requests for the running app, by subcommand.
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

// Hands the request to the running app over the session bus. Needs no
// native layer and no display: a core application for the bus is all.
int send_to_instance(int &argc, char **argv, native::InstanceRequest request, std::FILE *err)
{
    const QCoreApplication application(argc, argv);
    if (auto sent = native::send_instance_request(request); !sent)
        return fail(err, sent.error());
    return 0;
}

int invoke(int &argc, char **argv, const QString &command, const QByteArray &json_args, std::FILE *out, std::FILE *err)
{
    QJsonObject args;
    if (!json_args.trimmed().isEmpty()) {
        auto parsed = bridge::parseJson(json_args);
        if (!parsed)
            return fail(err, QStringLiteral("arguments are not valid JSON: ") + parsed.error());
        if (!parsed->isObject())
            return fail(err, QStringLiteral("arguments must be a JSON object"));
        args = parsed->toObject();
    }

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
        return usage(err, 2);
    const QString &sub = arguments.at(1);
    if (sub == QLatin1StringView("--help") || sub == QLatin1StringView("-h") || sub == QLatin1StringView("help"))
        return usage(out, 0);
    if (sub == QLatin1StringView("--version")) {
        std::fprintf(out, "%s %s\n", native::kProductName, native::kVersion);
        return 0;
    }
    if (sub == QLatin1StringView("postprocess"))
        return runPostprocess(arguments.mid(2), out, err);
    if (sub == QLatin1StringView("invoke")) {
        if (arguments.size() < 3 || arguments.size() > 4)
            return usage(err, 2);
        QByteArray json;
        if (arguments.size() == 4) {
            const QString &source = arguments.at(3);
            if (source == QLatin1StringView("-")) {
                QFile in;
                if (!in.open(stdin, QIODevice::ReadOnly))
                    return fail(err, QStringLiteral("could not read arguments from standard input"));
                json = in.readAll();
            } else if (source.startsWith(QLatin1Char('@'))) {
                QFile in(source.mid(1));
                if (!in.open(QIODevice::ReadOnly))
                    return fail(
                        err,
                        QStringLiteral("could not read arguments from %1: %2").arg(in.fileName(), in.errorString()));
                json = in.readAll();
            } else {
                json = source.toUtf8();
            }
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
    if (const auto request = instance_request_for(sub)) {
        if (arguments.size() != 2)
            return usage(err, 2);
        return send_to_instance(argc, argv, *request, err);
    }
    if (sub == QLatin1StringView("lookup-app"))
        return lookupAppCommand(arguments.mid(2), out, err);
    std::fprintf(err, "orvik-cli: unknown subcommand '%s'\n", qPrintable(sub));
    return usage(err, 2);
}

}  // namespace orvik::cli
