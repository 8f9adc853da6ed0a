/*
 * Implements `orvik-cli dictate`: it parses the options, takes the app's saved settings with
 * overrides, and plays a recording through a DictationEngine as if it were spoken. The token comes
 * from --token, --token-file, or the keychain through the bridge. CliRun turns engine signals into
 * one exit code, while the resultReady handler post-processes the text, prints it and ends the
 * event loop. The recording's end requests a stop, and any failure goes through CliRun::fail.
 */
#include "app/orvik-cli/dictate_command.h"

#include "src/wiring/native_layer.h"
#include "ui/core/base/local_store.h"
#include "ui/core/dictation/dictation_services.h"
#include "ui/core/postprocess/post_processing.h"
#include "ui/core/postprocess/text_snippets.h"
#include "ui/core/service/bridge_call.h"
#include "ui/core/service/error_text.h"
#include "ui/features/dictionary/custom_dictionary.h"
#include "ui/features/rewrite/rewrite_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QPointer>

#include <optional>

namespace orvik::cli {
namespace {
constexpr char kUsage[] = "usage: orvik-cli dictate --file AUDIO [--streaming] [--mode MODE] [--backend URL]\n"
                          "                         [--token-file FILE | --token TOKEN]\n"
                          "\n"
                          "  Plays AUDIO (WAV, WebM or any format FFmpeg reads) into the dictation\n"
                          "  controller as if it were spoken, uploads it as the app would (whole, or\n"
                          "  in chunks with --streaming), applies voice commands and snippets, and\n"
                          "  prints exactly the delivered text. Settings and the signed-in session\n"
                          "  are the app's own unless overridden; MODE is transcribe_only, clean or\n"
                          "  translate. --token-file reads the session token from FILE (- for\n"
                          "  standard input), which other users cannot see the way they can see a\n"
                          "  command line.\n";

// Parsed options; each optional stays empty when its flag is absent, so the saved setting applies.
struct Options {
    QString file;
    std::optional<bool> streaming;
    std::optional<QString> mode;
    std::optional<QString> backend;
    std::optional<QString> token;
};

// The first line of FILE, or of standard input for "-".
std::expected<QString, QString> readTokenFile(const QString &path)
{
    QFile file;
    // "-" opens the already open stdin; any other path is opened by name, with the comma operator
    // setting the name first.
    const bool opened = path == QLatin1StringView("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                       : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        return std::unexpected(QStringLiteral("cannot read the token from %1").arg(path));
    // Only the first line, capped at 64 KiB, is read; surrounding whitespace, including the
    // newline, is trimmed.
    const QString token = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
    if (token.isEmpty())
        return std::unexpected(QStringLiteral("no token in %1").arg(path));
    return token;
}

std::expected<Options, QString> parse(const QStringList &arguments)
{
    Options options;
    // Flags other than --streaming take the next argument as their value; a repeated flag keeps
    // its last value, and for the token the later of --token and --token-file wins.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1StringView("--streaming")) {
            options.streaming = true;
            continue;
        }
        if (arg != QLatin1StringView("--file") && arg != QLatin1StringView("--mode") &&
            arg != QLatin1StringView("--backend") && arg != QLatin1StringView("--token") &&
            arg != QLatin1StringView("--token-file"))
            return std::unexpected(QStringLiteral("unknown argument '%1'").arg(arg));
        // A value flag given as the last argument, e.g. `--mode` alone, is an error rather than an
        // empty value.
        if (i + 1 >= arguments.size())
            return std::unexpected(arg + QStringLiteral(" needs a value"));
        const QString value = arguments.at(++i);
        if (arg == QLatin1StringView("--file"))
            options.file = value;
        else if (arg == QLatin1StringView("--mode"))
            options.mode = value;
        else if (arg == QLatin1StringView("--backend"))
            options.backend = value;
        else if (arg == QLatin1StringView("--token-file")) {
            // The file is read during parsing, so an unreadable token file fails the parse just
            // like a bad flag.
            auto token = readTokenFile(value);
            if (!token)
                return std::unexpected(token.error());
            options.token = *token;
        } else
            options.token = value;
    }
    if (options.file.isEmpty())
        return std::unexpected(QStringLiteral("--file AUDIO is required"));
    if (!QFileInfo(options.file).isReadable())
        return std::unexpected(QStringLiteral("cannot read %1").arg(options.file));
    return options;
}

// The main window's part for one dictation with no windows: the result and
// any failure end the run.
class CliRun {
public:
    explicit CliRun(std::FILE *err) : err_(err) {}

    // Set by dictateCommand to stop the engine; requestStop calls it only while recording, so a
    // second end signal does nothing.
    std::function<void()> stopRequested;
    // Must be set before any engine signal can reach fail, which calls it unconditionally.
    std::function<void(int code)> finished;

    void listenTo(ui::DictationEngine &engine)
    {
        using E = ui::DictationEngine;
        // The last status text is kept as the message for a run that ends with no result.
        QObject::connect(&engine, &E::statusChanged, [this](const QString &text) { status_ = text; });
        QObject::connect(&engine, &E::diagnostic, [this](const QString &line) {
            if (qEnvironmentVariableIsSet("ORVIK_VERBOSE"))
                std::fprintf(err_, "%s\n", qPrintable(line));
        });
        QObject::connect(&engine, &E::noResult, [this] { fail(status_); });
        QObject::connect(&engine, &E::failed,
                         [this](const QString &error, const QString &kind) { onError(error, kind); });
        // The recording flag gates requestStop, and dictateCommand checks it right after start to
        // see whether playback began.
        QObject::connect(&engine, &E::recordingStarted, [this] { recording_ = true; });
        QObject::connect(&engine, &E::recordingStopped, [this] { recording_ = false; });
        QObject::connect(&engine, &E::stopRequested, [this] { requestStop(); });
    }

    bool recording() const { return recording_; }
    void requestStop()
    {
        if (recording_ && stopRequested)
            stopRequested();
    }
    void fail(const QString &message)
    {
        // An empty message, such as an empty status on noResult, is printed as "no text".
        std::fprintf(err_, "orvik-cli dictate: %s\n",
                     qPrintable(message.isEmpty() ? QStringLiteral("no text") : message));
        finished(1);
    }

private:
    // An upload failure in the card's wording, then as it came; the
    // "microphone" here is the recording, whose own failure says more.
    void onError(const QString &error, const QString &kind)
    {
        if (kind == QLatin1StringView("microphone"))
            return fail(error);
        // When the card's wording differs from the raw error, both are shown as `shown (raw)`;
        // when they are equal, the error is shown once.
        const QString shown = ui::errorText({.name = {}, .message = error}, ui::ErrorKind::Transcription);
        fail(shown == error ? error : QStringLiteral("%1 (%2)").arg(shown, error));
    }

    std::FILE *err_;
    QString status_;
    bool recording_ = false;
};

// The signed-in session's token from the keychain, or nothing.
std::expected<QString, QString> storedSessionToken(bridge::Bridge &bridge)
{
    // Blocks in local event processing until the bridge answers, since no exec is running at this
    // point.
    std::optional<bridge::Result> answer;
    bridge.invoke(QStringLiteral("orvik_secure_session_load"), {},
                  [&answer](bridge::Result result) { answer = std::move(result); });
    while (!answer)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!*answer)
        return std::unexpected(answer->error());
    return answer->value().toString();
}

}  // namespace

bool dictateWantsHelp(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
}

int printDictateUsage(std::FILE *out)
{
    std::fputs(kUsage, out);
    return 0;
}

int dictateCommand(const QStringList &arguments, native::NativeLayer &layer, std::FILE *out, std::FILE *err)
{
    if (dictateWantsHelp(arguments))
        return printDictateUsage(out);
    const auto options = parse(arguments);
    if (!options) {
        std::fprintf(err, "orvik-cli dictate: %s\n", qPrintable(options.error()));
        std::fputs(kUsage, err);
        return 2;
    }

    // Settings, snippets and terms all come from the app's own store, so the run behaves like the
    // app with its current configuration.
    ui::LocalStore store(ui::LocalStore::defaultPath());
    ui::DesktopSettings settings = ui::loadSettings(store);
    if (options->mode)
        settings.mode = *options->mode;
    if (options->backend)
        settings.backendUrl = *options->backend;
    // An explicit token skips the keychain entirely; otherwise a keychain failure ends the run
    // before the empty-token check.
    if (options->token) {
        settings.authToken = *options->token;
    } else {
        const auto token = storedSessionToken(layer.bridge());
        if (!token) {
            std::fprintf(err, "orvik-cli dictate: cannot read the saved session: %s\n", qPrintable(token.error()));
            return 1;
        }
        settings.authToken = *token;
    }
    if (settings.authToken.trimmed().isEmpty()) {
        std::fprintf(err, "orvik-cli dictate: not signed in: sign in to Orvik first, or pass --token-file FILE\n");
        return 1;
    }
    // Validation runs after the overrides, so a bad --mode or --backend is reported here.
    if (const auto valid = ui::validateSettings(settings); !valid) {
        std::fprintf(err, "orvik-cli dictate: %s\n", qPrintable(valid.error()));
        return 1;
    }
    // The text goes to standard output, not to the clipboard.
    settings.autoCopy = false;
    // --streaming can only switch streaming on; without it, the saved setting decides.
    const bool streaming = options->streaming.value_or(settings.streamingTranscription);
    const QList<ui::TextSnippet> snippets = ui::loadSnippets(store);
    const QStringList terms = ui::loadTerms(store);

    QNetworkAccessManager network;
    const ui::i18n::Translator texts(settings.uiLanguage);
    auto rewrites = std::make_shared<const ui::RewriteClient>(network, settings.backendUrl, texts);

    int code = 1;
    bool done = false;
    CliRun run(err);
    // The done flag makes the first finish win: a later failure after the result, or a second
    // result, changes neither the code nor the exit.
    run.finished = [&](int result) {
        if (done)
            return;
        done = true;
        code = result;
        QCoreApplication::exit(result);
    };

    ui::AudioInput input{.recordingPath = options->file, .pace = ui::FileAudioStream::Pace::Fast, .deviceId = {}};
    QPointer<ui::AudioStream> stream;
    // The stream callback keeps the opened audio stream so that its ended signal can be wired
    // below; QPointer clears it if the stream is destroyed.
    ui::DictationEngine engine(ui::dictationServices(
        &layer.bridge(), network, [texts] { return texts; }, {}, input,
        [&stream](ui::AudioStream &opened) { stream = &opened; }));
    run.listenTo(engine);

    QObject::connect(&engine, &ui::DictationEngine::resultReady, [&](const ui::DictationResult &result) {
        const ui::PostProcessed processed =
            ui::postProcess(result.text, settings.voiceCommandsEnabled, settings.inputLanguage, snippets);
        // Notes first, so that on a terminal the text stands on its own.
        for (const QString &warning : result.warnings)
            std::fprintf(err, "warning: %s\n", qPrintable(warning));
        // A voice command that switches the input language is reported on the error stream and is
        // not applied to the settings.
        if (processed.newInputLanguage)
            std::fprintf(err, "language: %s\n", qPrintable(*processed.newInputLanguage));
        std::fflush(err);
        const QByteArray text = processed.text.toUtf8();
        // The text is written raw with no trailing newline, so the output is exactly the delivered
        // text.
        std::fwrite(text.constData(), 1, std::size_t(text.size()), out);
        std::fflush(out);
        run.finished(0);
    });
    const ui::DictationStopContext stopContext =
        ui::dictationStopContext(settings, ui::translateThrough(rewrites, settings.authToken));
    run.stopRequested = [&] { engine.stop(stopContext); };

    ui::DictationStartContext startContext = ui::dictationStartContext(settings, terms);
    startContext.streaming = streaming;
    startContext.hotkeyBehavior = QStringLiteral("toggle");  // the recording's end stops it, not silence
    // Start may fail synchronously and call finished; in that case the code is already set, and
    // exec must not run.
    engine.start(startContext);
    if (done)
        return code;
    // Without a stream or a recording flag, nothing would ever request a stop, so the run would
    // hang in exec.
    if (!stream || !run.recording()) {
        run.fail(QStringLiteral("the recording could not be started"));
        return 1;
    }
    // The recording's end stands in for releasing the hotkey: it stops recording and triggers the
    // final upload.
    QObject::connect(stream, &ui::AudioStream::ended, &engine, [&run] { run.requestStop(); });
    QCoreApplication::exec();
    engine.stopAllCapture();
    return code;
}

}  // namespace orvik::cli
