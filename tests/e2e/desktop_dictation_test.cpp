// What a user does on the first day: Orvik runs against the local backend
// with the session saved in the keychain, the user focuses another
// application's text field, presses the hotkey, speaks, presses it again,
// and the words appear in that field; then the same with `orvik-cli toggle`,
// as a key bound in the desktop's settings runs it. Everything is real: the
// X session, the session bus, the keychain, the microphone (a PulseAudio
// pipe source), the hotkey grab, the paste and the recogniser.

#include "dictation_e2e.h"
#include "peer_process.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/pipe_speaker.h"
#include "ui/core/base/local_store.h"
#include "ui/core/settings/settings.h"
#include "ui/core/settings/settings_sync_client.h"
#include "ui/features/consent/consent_record.h"

#include <QCoroTask>
#include <QNetworkAccessManager>

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

// Runs to the end; true on exit code 0.
bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    const orvik::test::ToolRun run = orvik::test::run_tool(program, arguments);
    if (output)
        *output = run.out + run.err;
    return run.exit_code == 0;
}

TEST(DesktopDictation, SpokenWordsAppearInTheFocusedApplication)
{
    ASSERT_FALSE(qEnvironmentVariable("ORVIK_TEST_MIC_FIFO").isEmpty()) << "run under with-pulseaudio";
    orvik::test::SpeakingBackend backend;
    if (!backend.speech())
        GTEST_SKIP() << "flite is not installed";

    // Signed in on an earlier day: the session waits in the keychain.
    QByteArray saved;
    ASSERT_TRUE(runTool(
        ORVIK_CLI, {"invoke", "orvik_secure_session_save", QStringLiteral(R"({"token":"%1"})").arg(backend.token())},
        &saved))
        << saved.toStdString();

    // The user picked a combination of their own instead of the default,
    // and the account keeps it in step across devices.
    orvik::ui::DesktopSettings settings = orvik::ui::defaultSettings();
    settings.hotkey = QStringLiteral("Ctrl+Shift+Space");
    settings.backendUrl = backend.url();
    {
        orvik::ui::LocalStore store(orvik::ui::LocalStore::defaultPath());
        orvik::ui::saveSettings(store, settings);
        // The reporting question was answered on that earlier day too.
        orvik::ui::writeConsentRecord(store, orvik::ui::decidedConsent(false, false));
        QNetworkAccessManager network;
        orvik::ui::SettingsSyncClient sync(network, backend.url());
        const auto synced = QCoro::waitFor(sync.updateSettings(backend.token(), orvik::ui::syncedSettingsOf(settings)));
        ASSERT_TRUE(synced) << synced.error().toStdString();
    }

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVIK_BACKEND_URL", backend.url());
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(ORVIK_APP, {});
    ASSERT_TRUE(app.waitForStarted());
    // Orvik is ready for the user once the service has accepted the saved
    // session and handed over the account's settings. It grabbed the hotkey
    // from its saved settings before it asked, and grabs again only when the
    // account's hotkey differs.
    for (const char *request : {"GET /api/auth/session 200", "GET /api/desktop/settings 200"})
        ASSERT_TRUE(orvik::test::spin_until([&] { return backend.served(request); }, 60s))
            << "Orvik never sent " << request;

    orvik::test::PeerProcess editor(QStringLiteral("Notes"));
    ASSERT_TRUE(editor.wait_ready());

    const auto speech = orvik::backend::testing::wav_samples(*backend.speech());
    const auto speechLength = std::chrono::milliseconds(speech.size() * 1000 / orvik::test::PipeSpeaker::kRate);
    const auto openStreams = [] {
        const auto readers = orvik::test::microphoneReaders();
        return readers ? static_cast<int>(readers->size()) : -1;
    };
    // One dictation: `toggle` starts it, the user speaks once the recording
    // has opened the microphone, and `toggle` again ends it.
    const auto dictate = [&](const char *how, const std::function<bool()> &toggle) {
        SCOPED_TRACE(how);
        editor.set_text(QString());
        // The microphone's warm-up at start-up, or the dictation before, has
        // let go of the input.
        ASSERT_TRUE(orvik::test::spin_until([&] { return openStreams() == 0; }, 30s));
        ASSERT_TRUE(toggle());
        ASSERT_TRUE(orvik::test::spin_until([&] { return openStreams() == 1; }, 30s)) << "no recording started";
        orvik::test::PipeSpeaker speaker(qEnvironmentVariable("ORVIK_TEST_MIC_FIFO"), speech, 0);
        // The sentence and a pause after it have gone into the microphone,
        // and Orvik has read what the sound server held for it.
        ASSERT_TRUE(orvik::test::spin_until(
            [&] {
                if (speaker.written() < speechLength + 700ms)
                    return false;
                const auto readers = orvik::test::microphoneReaders();
                return readers && readers->size() == 1 && readers->front() < 100ms;
            },
            60s));
        ASSERT_TRUE(toggle());
        orvik::test::spin_until([&] { return orvik::test::keyWordsFound(editor.text()) > 0; }, 30s);
        const bool typed = orvik::test::keyWordsFound(editor.text()) >= orvik::test::kKeyWords - 2;
        if (!typed) {
            // What the screen showed, for whoever reads the failure.
            runTool("ffmpeg", {"-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x800", "-i",
                               qEnvironmentVariable("DISPLAY"), "-frames:v", "1", ORVIK_FAILURE_SCREENSHOT});
        }
        EXPECT_TRUE(typed) << "the field holds: " << editor.text().toStdString()
                           << "\nscreen: " << ORVIK_FAILURE_SCREENSHOT;
    };
    dictate("the hotkey", [] { return runTool("xdotool", {"key", "ctrl+shift+space"}); });
    // A key bound in the desktop's own settings runs orvik-cli, which asks
    // the running app over the session bus.
    dictate("orvik-cli toggle", [] { return runTool(ORVIK_CLI, {"toggle"}); });

    app.terminate();
    app.waitForFinished(5000);
}

}  // namespace
