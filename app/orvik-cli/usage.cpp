/*
 * Holds the usage text of every orvik-cli subcommand and prints it on request. print_usage returns
 * the code it is given, so a caller can pass its exit status straight through: the front returns
 * print_usage(stderr, 2) after a bad call and print_usage(stdout, 0) for help.
 */
#include "app/orvik-cli/usage.h"

namespace orvik::cli {
namespace {

// Adjacent literals join into one string that ends in a newline. The postprocess line repeats the
// one in postprocess_command.cpp's own kUsage, so a change to that subcommand's options belongs in
// both.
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

int print_usage(std::FILE *stream, int code)
{
    // fputs adds no newline and its result is ignored, so a failed write still returns `code`.
    std::fputs(kUsage, stream);
    return code;
}

}  // namespace orvik::cli
