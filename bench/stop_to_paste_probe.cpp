// Stop → text pasted, on a real X session (run under with-desktop and
// with-keychain): the desktop app against a local backend whose recogniser
// answers at once, against the fastest shell pipeline doing the same job
// (sox finishing the recording, curl uploading it, xclip putting the text
// on the clipboard and xdotool pressing Ctrl+V). Prints one line of JSON
// with the medians in milliseconds, and the service's own time as curl saw
// it, which both sides spend alike.

#include "backend_fixture.h"
#include "bench/probe_figures.h"
#include "peer_process.h"
#include "tests/support/bridge_helpers.h"
#include "ui/core/audio/pcm_conversion.h"
#include "ui/core/base/local_store.h"
#include "ui/core/settings/settings.h"
#include "ui/core/settings/settings_sync_client.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace std::chrono_literals;

using orvik::bench::median;

namespace {

constexpr int kRuns = 5;

int fail(const char *why)
{
    std::fprintf(stderr, "stop_to_paste_probe: %s\n", why);
    return 1;
}

bool tool(const QString &program, const QStringList &arguments)
{
    const orvik::test::ToolRun run = orvik::test::run_tool(program, arguments);
    if (run.exit_code != 0 && program != QLatin1StringView("xdotool"))
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), run.err.constData());
    return run.exit_code == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    orvik::backend::testing::LocalBackend backend(
        {}, std::make_unique<orvik::backend::testing::ScriptedRecognizer>("benchmark words"));
    const QString url = QString::fromStdString(backend.url());
    const QString token = QString::fromStdString(backend.sign_in("bench@example.com"));

    // Two seconds of a voice-like tone as the microphone.
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav");
    {
        std::vector<float> tone(32000);
        for (std::size_t n = 0; n < tone.size(); ++n)
            tone[n] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 220 * static_cast<double>(n) / 16000.0));
        QFile file(speech);
        file.open(QIODevice::WriteOnly);
        file.write(*orvik::ui::encodeWav(orvik::ui::floatTo16Bit(tone), 16000));
    }

    orvik::ui::DesktopSettings settings = orvik::ui::defaultSettings();
    settings.hotkey = QStringLiteral("Ctrl+Shift+Space");
    settings.backendUrl = url;
    {
        orvik::ui::LocalStore store(orvik::ui::LocalStore::defaultPath());
        orvik::ui::saveSettings(store, settings);
        QNetworkAccessManager network;
        orvik::ui::SettingsSyncClient sync(network, url);
        if (!QCoro::waitFor(sync.updateSettings(token, orvik::ui::syncedSettingsOf(settings))))
            return fail("the synced settings could not be saved");
    }
    if (!tool(ORVIK_CLI, {"invoke", "orvik_secure_session_save", QStringLiteral(R"({"token":"%1"})").arg(token)}))
        return fail("the session could not be saved in the keychain");

    QProcess orvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVIK_MICROPHONE_FILE", speech);
    orvik.setProcessEnvironment(env);
    orvik.start(ORVIK_APP, {});
    orvik::test::spin_until([] { return tool("xdotool", {"search", "--onlyvisible", "--name", "Orvik"}); }, 20s);
    orvik::test::spin_until([] { return false; }, 3s);

    orvik::test::PeerProcess editor(QStringLiteral("Notes"));
    if (!editor.wait_ready())
        return fail("the text field did not start");

    std::vector<double> ours;
    for (int run = 0; run < kRuns; ++run) {
        editor.set_text(QString());
        tool("xdotool", {"key", "ctrl+shift+space"});
        orvik::test::spin_until([] { return false; }, 1500ms);
        QElapsedTimer clock;
        clock.start();
        tool("xdotool", {"key", "ctrl+shift+space"});
        if (!orvik::test::spin_until([&] { return editor.text().contains("enchmark"); }, 20s)) {
            tool("ffmpeg", {"-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x800", "-i",
                            qEnvironmentVariable("DISPLAY"), "-frames:v", "1", "/tmp/stop_to_paste_failure.png"});
            return fail("the dictation was not pasted (screen: /tmp/stop_to_paste_failure.png)");
        }
        ours.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        orvik::test::spin_until([] { return false; }, 1s);
    }

    // The same job as the fastest shell pipeline: a paste, as the app does,
    // not xdotool typing one key at a time. curl writes the service's own
    // time to $5.
    const QString pipeline =
        QStringLiteral("sox -q \"$1\" -r 16000 -c 1 \"$2\" && "
                       "curl -sS -o \"$2.json\" -w '%{time_total}' -H \"Authorization: Bearer $3\" -F mode=clean "
                       "-F input_language=auto -F target_language=English -F \"file=@$2;type=audio/wav\" "
                       "\"$4/api/desktop/transcribe\" >\"$5\" && "
                       "jq -j .text \"$2.json\" | xclip -selection clipboard && "
                       "xdotool key ctrl+v");
    const QString service_time = dir.filePath(QStringLiteral("service_time"));
    std::vector<double> shell;
    std::vector<double> service;
    for (int run = 0; run < kRuns; ++run) {
        editor.set_text(QString());
        QElapsedTimer clock;
        clock.start();
        if (!tool("sh", {"-c", pipeline, "sh", speech, dir.filePath("out.wav"), token, url, service_time}))
            return fail("the pipeline failed");
        if (!orvik::test::spin_until([&] { return editor.text().contains("enchmark"); }, 20s))
            return fail("the pipeline's text did not arrive");
        shell.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        QFile seconds(service_time);
        if (seconds.open(QIODevice::ReadOnly))
            service.push_back(seconds.readAll().trimmed().toDouble() * 1000.0);
    }
    orvik.terminate();
    orvik.waitForFinished(5000);
    std::printf("{\"orvik_ms\": %.1f, \"pipeline_ms\": %.1f, \"service_ms\": %.1f}\n", median(ours), median(shell),
                median(service));
    return 0;
}
