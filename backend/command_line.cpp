/*
 * Turns the program's arguments into a Command. The first argument picks help, version, one of
 * three admin tools, or serving, which is also what runs when no known subcommand is named. Each
 * parser calls read_flags with the options it accepts, then checks positional arguments and
 * values. The tool parsers build a JSON body for an admin endpoint and carry the data directory
 * and an optional --url so the caller can find the running server. parse_serve fills
 * BackendOptions instead. Every usage error comes back as a readable message in std::unexpected.
 */
#include "backend/command_line.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <map>

namespace orvik::backend {

namespace {

// Returned unchanged for --help, -h and help; it lists the options the parsers below accept, so
// the two must be changed together.
constexpr const char *usage_text = R"(orvik-backend: the local Orvik dictation service

Serve (the default):
  orvik-backend [serve] [--data DIR] [--host ADDR] [--port PORT]
                [--environment NAME] [--confirm-by-email]
    --data DIR          where the database lives (default: the per-user data
                        directory "orvik-backend")
    --host ADDR         listening address (default 127.0.0.1)
    --port PORT         listening port (default 8787; 0 picks a free one)
    --environment NAME  reported by /ready (default "development")
    --confirm-by-email  a new account's first device waits for confirmation
                        too (a further device of an account always does)

Signing in: an address used for the first time signs in at once; a new
device for an existing account waits until its owner confirms it, with the
link written to the log or with "orvik-backend confirm".

Tools that talk to a running server (find it through --data, or --url URL):
  orvik-backend push --text TEXT [--device NAME] [--lang CODE] [--email ADDR]
    delivers TEXT as a phone dictation to the signed-in user's open apps
  orvik-backend telegram-link CODE [--username NAME]
    confirms a Telegram link code as the bot would
  orvik-backend confirm [DEVICE_ID] [--email ADDR]
    lets in the device whose sign-in waits for confirmation; when several
    wait, lists them so that one can be named by its device id
)";

// Splits "--name value" pairs (and bare flags) after the subcommand.
struct Flags {
    // Keyed by the option name with its dashes. A bare flag maps to an empty string, so only its
    // presence counts. A repeated option keeps its last value.
    std::map<std::string, std::string> values;
    // Arguments not starting with "--", in order. A single-dash word such as "-v" lands here too,
    // and each parser decides how many positionals it allows.
    std::vector<std::string> positional;
};

// `from` is the index of the first argument after the subcommand. Options in `with_value` take
// "--name=value" or the next argument. Options in `bare` must come without "=". For example,
// "--confirm-by-email=1" matches neither list and is reported as unknown option
// --confirm-by-email.
std::expected<Flags, std::string> read_flags(const std::vector<std::string> &args, std::size_t from,
                                             const std::vector<std::string> &with_value,
                                             const std::vector<std::string> &bare)
{
    Flags flags;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (!arg.starts_with("--")) {
            flags.positional.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inline_value;
        // Splits at the first '=', so "--text=a=b" gives the value "a=b".
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inline_value = arg.substr(eq + 1);
        }
        if (std::ranges::find(bare, name) != bare.end() && !inline_value) {
            flags.values[name] = "";
        } else if (std::ranges::find(with_value, name) != with_value.end()) {
            if (inline_value) {
                flags.values[name] = *inline_value;
            } else if (i + 1 < args.size()) {
                // Takes the next argument even when it starts with "--", so "--text --device" sets
                // the text to "--device".
                flags.values[name] = args[++i];
            } else {
                return std::unexpected(name + " needs a value");
            }
        } else {
            return std::unexpected("unknown option " + name);
        }
    }
    return flags;
}

// nullopt when the option was absent; an empty string for a bare flag or for "--name=".
std::optional<std::string> flag(const Flags &flags, const std::string &name)
{
    const auto it = flags.values.find(name);
    if (it == flags.values.end())
        return std::nullopt;
    return it->second;
}

std::filesystem::path data_dir_of(const Flags &flags)
{
    const auto dir = flag(flags, "--data");
    // An empty --data, as in "--data=", falls back to the per-user default rather than the current
    // directory.
    return dir && !dir->empty() ? std::filesystem::path(*dir) : default_data_dir();
}

// `from` is 2 after an explicit "serve" and 1 when the subcommand is omitted. Options that are not
// given leave serve.options as BackendOptions constructs them.
std::expected<Command, std::string> parse_serve(const std::vector<std::string> &args, std::size_t from)
{
    auto flags = read_flags(args, from, {"--data", "--host", "--port", "--environment"}, {"--confirm-by-email"});
    if (!flags)
        return std::unexpected(flags.error());
    if (!flags->positional.empty())
        return std::unexpected("unexpected argument " + flags->positional.front());
    ServeCommand serve;
    serve.options.data_dir = data_dir_of(*flags);
    if (auto host = flag(*flags, "--host")) {
        if (host->empty())
            return std::unexpected("--host needs an address");
        serve.options.host = *host;
    }
    if (auto port = flag(*flags, "--port")) {
        int value = -1;
        const auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), value);
        // The whole string must be digits in range. "80x" fails the end check, "-1" parses but
        // fails the range, and "+80" fails because from_chars accepts no '+'. 0 is allowed.
        if (ec != std::errc() || end != port->data() + port->size() || value < 0 || value > 65535)
            return std::unexpected("--port must be a number from 0 to 65535");
        serve.options.port = value;
    }
    if (auto environment = flag(*flags, "--environment")) {
        if (environment->empty())
            return std::unexpected("--environment needs a name");
        serve.options.environment = *environment;
    }
    // Presence alone enables it.
    serve.options.confirm_by_email = flag(*flags, "--confirm-by-email").has_value();
    return serve;
}

std::expected<Command, std::string> parse_push(const std::vector<std::string> &args)
{
    auto flags = read_flags(args, 2, {"--text", "--device", "--lang", "--email", "--data", "--url"}, {});
    if (!flags)
        return std::unexpected(flags.error());
    if (!flags->positional.empty())
        return std::unexpected("unexpected argument " + flags->positional.front());
    const auto text = flag(*flags, "--text");
    // Text made only of spaces, tabs or line breaks counts as missing.
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos)
        return std::unexpected("push needs --text with the dictation to deliver");
    nlohmann::json body{{"text", *text}};
    // Optional fields go into the body only when given. For example, "--text hi --lang en" becomes
    // {"lang":"en","text":"hi"}.
    for (const auto &[option, member] : {std::pair{"--device", "device"}, {"--lang", "lang"}, {"--email", "email"}}) {
        if (auto value = flag(*flags, option))
            body[member] = *value;
    }
    return AdminCommand{
        .endpoint = "/admin/push", .body = body.dump(), .data_dir = data_dir_of(*flags), .url = flag(*flags, "--url")};
}

std::expected<Command, std::string> parse_telegram_link(const std::vector<std::string> &args)
{
    auto flags = read_flags(args, 2, {"--username", "--data", "--url"}, {});
    if (!flags)
        return std::unexpected(flags.error());
    // The single positional argument becomes "code"; none, or two or more, is an error.
    if (flags->positional.size() != 1)
        return std::unexpected("telegram-link needs exactly one link code");
    nlohmann::json body{{"code", flags->positional.front()}};
    if (auto username = flag(*flags, "--username"))
        body["username"] = *username;
    return AdminCommand{.endpoint = "/admin/telegram-link",
                        .body = body.dump(),
                        .data_dir = data_dir_of(*flags),
                        .url = flag(*flags, "--url")};
}

std::expected<Command, std::string> parse_confirm(const std::vector<std::string> &args)
{
    auto flags = read_flags(args, 2, {"--email", "--data", "--url"}, {});
    if (!flags)
        return std::unexpected(flags.error());
    if (flags->positional.size() > 1)
        return std::unexpected("confirm takes at most one device id");
    // Starts as an empty object, so with no arguments the body is "{}" rather than "null".
    nlohmann::json body = nlohmann::json::object();
    if (!flags->positional.empty())
        body["device_id"] = flags->positional.front();
    if (auto email = flag(*flags, "--email"))
        body["email"] = *email;
    return AdminCommand{.endpoint = "/admin/confirm",
                        .body = body.dump(),
                        .data_dir = data_dir_of(*flags),
                        .url = flag(*flags, "--url")};
}

}  // namespace

std::filesystem::path default_data_dir()
{
    const char *xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; an empty or relative one is ignored.
    if (xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "orvik-backend";
    const char *home = std::getenv("HOME");
    // With HOME unset or empty, this gives "./.local/share/orvik-backend".
    return std::filesystem::path(home && *home ? home : ".") / ".local/share/orvik-backend";
}

// args[0] is the program name and only args[1] selects the command. A help flag placed later
// reaches read_flags and is rejected as an unknown option.
std::expected<Command, std::string> parse_command_line(const std::vector<std::string> &args)
{
    if (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h" || args[1] == "help"))
        return HelpCommand{usage_text};
    if (args.size() >= 2 && args[1] == "--version")
        return HelpCommand{std::string("orvik-backend ") + ORVIK_BACKEND_VERSION + "\n"};
    if (args.size() >= 2 && args[1] == "push")
        return parse_push(args);
    if (args.size() >= 2 && args[1] == "telegram-link")
        return parse_telegram_link(args);
    if (args.size() >= 2 && args[1] == "confirm")
        return parse_confirm(args);
    if (args.size() >= 2 && args[1] == "serve")
        return parse_serve(args, 2);
    // Anything else parses as serve from index 1: "orvik-backend --port 0" serves, while an
    // unknown word such as "stats" becomes a positional and is rejected.
    return parse_serve(args, 1);
}

}  // namespace orvik::backend
