#include "app/orvik-cli/invoke_arguments.h"

#include "bridge/json.h"

#include <QFile>

#include <cstdio>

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

}  // namespace

std::expected<QByteArray, QString> read_invoke_arguments(const QString &source)
{
    if (source == QLatin1StringView("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return std::unexpected(QStringLiteral("could not read arguments from standard input"));
        return in.readAll();
    }
    if (source.startsWith(QLatin1Char('@'))) {
        QFile in(source.mid(1));
        if (!in.open(QIODevice::ReadOnly))
            return std::unexpected(
                QStringLiteral("could not read arguments from %1: %2").arg(in.fileName(), in.errorString()));
        return in.readAll();
    }
    return source.toUtf8();
}

std::expected<QJsonObject, QString> parse_invoke_arguments(const QByteArray &json)
{
    if (json.trimmed().isEmpty())
        return QJsonObject{};
    auto parsed = bridge::parseJson(json);
    if (!parsed)
        return std::unexpected(QStringLiteral("arguments are not valid JSON: ") + parsed.error());
    if (!parsed->isObject())
        return std::unexpected(QStringLiteral("arguments must be a JSON object"));
    return parsed->toObject();
}

int print_usage(std::FILE *stream, int code)
{
    std::fputs(kUsage, stream);
    return code;
}

}  // namespace orvik::cli
