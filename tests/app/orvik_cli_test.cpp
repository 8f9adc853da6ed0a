// orvik-cli as users and scripts run it: a separate process, exit codes,
// stdout for results and stderr for errors.

#include "tests/src/service/loopback_server.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

// One finished orvik-cli run: its exit code and its standard output and error, each decoded as
// UTF-8.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// Starts the binary at ORVIK_CLI_PATH with the given arguments and writes `input` to its standard
// input. It then waits up to 30 seconds and returns whatever the process produced by then.
CliRun run_cli(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));  // headless, like a script on a server
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVIK_CLI_PATH), arguments);
    process.write(input);
    // Closing standard input lets a command that reads its arguments from "-" see end of input;
    // without it such a run would block until the wait times out.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Each case must exit 1, leave stdout empty and end stderr with the exact message. The cases show
// that required keys are checked in order (audioBase64 before mimeType), that a present key of the
// wrong type is reported by name, and that a JSON array is refused before any key is looked at.
TEST(OrvikCli, InvokeReportsErrorsOnStderrWithExitCodeOne)
{
    const struct {
        QStringList args;
        QString error;
    } cases[] = {
        {{"invoke", "no_such_command"}, "command no_such_command not found\n"},
        {{"invoke", "transcribe_microphone_audio", "{}"},
         "invalid args `audioBase64` for command `transcribe_microphone_audio`: command transcribe_microphone_audio "
         "missing required key audioBase64\n"},
        {{"invoke", "transcribe_microphone_audio", R"({"audioBase64":"AAAA"})"},
         "invalid args `mimeType` for command `transcribe_microphone_audio`: command transcribe_microphone_audio "
         "missing required key mimeType\n"},
        {{"invoke", "transcribe_microphone_audio", R"({"audioBase64":"AAAA","mimeType":5})"},
         "invalid args `mimeType` for command `transcribe_microphone_audio`: invalid type, expected a string\n"},
        {{"invoke", "transcribe_microphone_audio", "[1]"}, "arguments must be a JSON object\n"},
    };
    for (const auto &c : cases) {
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString();
        // Qt may warn about the environment first; the error is the last line.
        EXPECT_TRUE(r.err.endsWith(c.error)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// The command name "x" exists nowhere, yet the expected message is about the JSON, so the
// arguments are parsed before the command is looked up.
TEST(OrvikCli, InvokeRefusesArgumentsThatAreNotJson)
{
    const CliRun bad_json = run_cli({"invoke", "x", "{oops"});
    EXPECT_EQ(bad_json.code, 1);
    EXPECT_TRUE(bad_json.err.contains("arguments are not valid JSON: ")) << bad_json.err.toStdString();
}

// The same arguments go in three ways: inline, as "@" plus a file path, and as "-" with the JSON
// on standard input. backendUrl points at a loopback server that answers every request with the
// same text.
TEST(OrvikCli, InvokePrintsTheJsonResultFromInlineFileOrStdinArguments)
{
    orvik::test::LoopbackServer server;
    server.reply_with({200, R"({"text":"from the cli"})"});
    const QJsonObject args{
        {"audioBase64", "AAAA"},
        {"mimeType", "audio/wav"},
        {"mode", "transcribe_only"},
        {"targetLanguage", "en"},
        {"copyToClipboard", false},
        {"storeHistory", false},
        {"backendUrl", QString::fromStdString(server.base_url())},
        {"authToken", ""},
    };
    const QByteArray json = QJsonDocument(args).toJson(QJsonDocument::Compact);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(json);
    // Flushing puts the bytes on disk before the child process opens the file; the QTemporaryFile
    // keeps the file in place until the test ends.
    file.flush();

    const CliRun runs[] = {
        run_cli({"invoke", "transcribe_microphone_audio", QString::fromUtf8(json)}),
        run_cli({"invoke", "transcribe_microphone_audio", "@" + file.fileName()}),
        run_cli({"invoke", "transcribe_microphone_audio", "-"}, json),
    };
    for (const CliRun &r : runs) {
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const auto result = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(result.value("text").toString(), QStringLiteral("from the cli"));
    }
    // Three runs, three requests: each source led to exactly one upload.
    EXPECT_EQ(server.requests().size(), 3u);
}

// Commands that need the desktop run in orvik-cli's desktop part; the
// arguments the front read from standard input or a file reach it intact.
TEST(OrvikCli, InvokeHandsDesktopCommandsTheirArgumentsFromEveryKindOfSource)
{
    // "text" holds a number, so the command must refuse it. An error naming `text` in every run
    // shows that the arguments arrived unchanged from each source rather than being lost or
    // emptied.
    const QByteArray json = R"({"text":5})";
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(json);
    file.flush();
    const CliRun runs[] = {
        run_cli({"invoke", "orvik_set_tray_tooltip", QString::fromUtf8(json)}),
        run_cli({"invoke", "orvik_set_tray_tooltip", "@" + file.fileName()}),
        run_cli({"invoke", "orvik_set_tray_tooltip", "-"}, json),
    };
    for (const CliRun &r : runs) {
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("invalid args `text` for command `orvik_set_tray_tooltip`")) << r.err.toStdString();
    }
}

// Returns readelf's listing of the program's dynamic section, where each NEEDED entry names a
// shared library. The text is empty if readelf cannot run.
QString needed_libraries(const QString &program)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    readelf.waitForFinished(30000);
    return QString::fromUtf8(readelf.readAllStandardOutput());
}

// A key bound to `orvik-cli toggle` and a script's upload must not pay for
// loading the desktop stack: the front links no Qt at all (and opens the
// bus library only to send a request), the core part that uploads no GUI
// library.
TEST(OrvikCli, TheFrontAndTheCorePartLinkNoDesktopLibrary)
{
    const QString front = needed_libraries(QStringLiteral(ORVIK_CLI_PATH));
    // Requiring libc.so first shows that readelf actually produced a listing; on empty text the
    // checks for absent libraries below would pass without proving anything.
    ASSERT_TRUE(front.contains("libc.so")) << front.toStdString();
    EXPECT_FALSE(front.contains("libQt6")) << front.toStdString();
    EXPECT_FALSE(front.contains("libdbus")) << "opened only when a request is sent";

    // The core part is looked for as orvik-cli-core in the same directory as orvik-cli.
    const QString core =
        needed_libraries(QFileInfo(QStringLiteral(ORVIK_CLI_PATH)).dir().filePath(QStringLiteral("orvik-cli-core")));
    ASSERT_TRUE(core.contains("libQt6Core")) << core.toStdString();
    // The core part may need Qt's core library, but none of the GUI, widget, multimedia, X11 or
    // video-codec libraries listed here.
    for (const char *library : {"libQt6Gui", "libQt6Widgets", "libQt6Multimedia", "libX11", "libavcodec"})
        EXPECT_FALSE(core.contains(library)) << library;
}

// The output is compared byte for byte, so the key order appKey, suggest, caption, matchedBy and
// the single trailing newline are part of what lookup-app promises. A process nothing matches
// still yields a full object, with an empty suggest list and a null caption.
TEST(OrvikCli, LookupAppPrintsOneJsonObjectInReadingOrder)
{
    const CliRun title = run_cli({"lookup-app", "--title", "Inbox (2) - Mail", "--bundle", "com.apple.mail"});
    EXPECT_EQ(title.code, 0) << title.err.toStdString();
    EXPECT_EQ(title.out, QStringLiteral(R"({"appKey":"gmail_web","suggest":["email","reply"],)"
                                        R"("caption":"Because you're in Gmail","matchedBy":"title"})"
                                        "\n"));
    EXPECT_EQ(run_cli({"lookup-app", "--process", "nothing-known"}).out,
              QStringLiteral(R"({"appKey":"unknown","suggest":[],"caption":null,"matchedBy":"unknown"})"
                             "\n"));
}

// The first rule's pattern "(" cannot compile. The lookup still goes on to the second rule and
// reports it as "user:" followed by that rule's id.
TEST(OrvikCli, LookupAppTriesTheUsersRulesFromAFile)
{
    QTemporaryFile rules;
    ASSERT_TRUE(rules.open());
    rules.write(R"({"enabled":true,"userRules":[{"id":"r1","label":"Bank","matchRegex":"(","suggest":["email"]},)"
                R"({"id":"r2","label":"Bank","matchRegex":"^firefox.*bank","suggest":["professional"]}]})");
    rules.flush();
    const CliRun user =
        run_cli({"lookup-app", "--process", "firefox", "--title", "My Bank", "--rules", rules.fileName()});
    const auto result = QJsonDocument::fromJson(user.out.toUtf8()).object();
    EXPECT_EQ(result.value("appKey").toString(), QStringLiteral("user:r2"));
}

// A rules file that cannot be read is a runtime failure, exit 1, with nothing on stdout. A flag
// missing its value, or an unknown flag, is a usage error, exit 2.
TEST(OrvikCli, LookupAppFailsOnAMissingRulesFileAndOnUsageMistakes)
{
    const CliRun missing = run_cli({"lookup-app", "--rules", "/nonexistent/rules.json"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(run_cli({"lookup-app", "--title"}).code, 2);
    EXPECT_EQ(run_cli({"lookup-app", "--window", "x"}).code, 2);
}

// Exit codes: 2 for no subcommand, an unknown one, or extra or missing arguments; 0 for --help.
TEST(OrvikCli, UsageErrorsExitWithTwo)
{
    EXPECT_EQ(run_cli({}).code, 2);
    EXPECT_EQ(run_cli({"frobnicate"}).code, 2);
    EXPECT_EQ(run_cli({"--help"}).code, 0);
    EXPECT_EQ(run_cli({"toggle", "now"}).code, 2);
    EXPECT_EQ(run_cli({"invoke"}).code, 2);
}

}  // namespace
