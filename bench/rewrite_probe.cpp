// Rewriting a selection in another application, on a real X session (run
// under with-desktop and with-keychain), with a local backend whose rules
// answer at once: the time from the rewrite hotkey to the picker having the
// keyboard, and from the pick to the rewrite in the other application's
// field, against a shell pipeline doing the same job (xdotool copying,
// xclip reading, curl asking for the rewrite, xclip writing, xdotool
// pasting). Prints one line of JSON with the medians in milliseconds.

#include "backend_fixture.h"
#include "bench/probe_figures.h"
#include "peer_process.h"
#include "tests/support/bridge_helpers.h"
#include "ui/core/base/local_store.h"
#include "ui/core/settings/settings.h"
#include "ui/features/catalogue/window_aware_settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;

using orvik::bench::median;

namespace {

constexpr int kRuns = 7;
const QString kDraft = QStringLiteral("um so the report is ready");
const QString kRewritten = QStringLiteral("So the report is ready.");

double elapsedMs(const QElapsedTimer &clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

int fail(const char *why)
{
    std::fprintf(stderr, "rewrite_probe: %s\n", why);
    return 1;
}

QString activeWindowName()
{
    return QString::fromUtf8(orvik::test::run_tool("xdotool", {"getactivewindow", "getwindowname"}).out).trimmed();
}

bool tool(const QString &program, const QStringList &arguments)
{
    return orvik::test::run_tool(program, arguments).exit_code == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    orvik::backend::testing::LocalBackend backend;
    const QString url = QString::fromStdString(backend.url());
    const QString token = QString::fromStdString(backend.sign_in("bench@example.com"));
    {
        orvik::ui::LocalStore store(orvik::ui::LocalStore::defaultPath());
        orvik::ui::DesktopSettings settings = orvik::ui::defaultSettings();
        settings.backendUrl = url;
        orvik::ui::saveSettings(store, settings);
        orvik::ui::WindowAwareSettings rewrite;
        rewrite.selectionTransformEnabled = true;
        rewrite.selectionTransformHotkey = QStringLiteral("Ctrl+Shift+J");
        orvik::ui::WindowAwareSettingsStore(&store).write(rewrite);
    }
    if (!tool(ORVIK_CLI, {"invoke", "orvik_secure_session_save", QStringLiteral(R"({"token":"%1"})").arg(token)}))
        return fail("the session could not be saved in the keychain");

    QProcess orvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVIK_BACKEND_URL", url);
    orvik.setProcessEnvironment(env);
    orvik.start(ORVIK_APP, {});
    const auto served = [&](const std::string &line) {
        const auto lines = backend.log_lines();
        return std::ranges::any_of(lines, [&](const std::string &l) { return l.find(line) != std::string::npos; });
    };
    if (!orvik::test::spin_until([&] { return served("GET /api/auth/session 200"); }, 60s))
        return fail("Orvik did not restore its session");

    orvik::test::PeerProcess editor(QStringLiteral("Notes"));
    if (!editor.wait_ready())
        return fail("the text field did not start");
    const auto selectDraft = [&] {
        editor.set_text(kDraft);
        editor.send("select 0 " + QByteArray::number(kDraft.size()));
        return orvik::test::spin_until([] { return activeWindowName() == QStringLiteral("Notes"); }, 10s);
    };

    // The rewrite hotkey is grabbed a moment after the session came back.
    bool grabbed = false;
    for (int attempt = 0; attempt < 20 && !grabbed; ++attempt) {
        if (!selectDraft())
            return fail("the text field did not have the keyboard");
        tool("xdotool", {"key", "ctrl+shift+j"});
        grabbed =
            orvik::test::spin_until([] { return activeWindowName() == QStringLiteral("Rewrite selected text"); }, 3s);
    }
    if (!grabbed)
        return fail("the rewrite hotkey never opened the picker");
    tool("xdotool", {"key", "Escape"});

    std::vector<double> toPicker, toText, ours;
    for (int run = 0; run < kRuns + 1; ++run) {
        if (!selectDraft())
            return fail("the text field did not have the keyboard");
        QElapsedTimer clock;
        clock.start();
        tool("xdotool", {"key", "ctrl+shift+j"});
        if (!orvik::test::spin_until([] { return activeWindowName() == QStringLiteral("Rewrite selected text"); }, 10s))
            return fail("the picker did not open");
        const double opened = elapsedMs(clock);
        clock.restart();
        tool("xdotool", {"key", "Tab", "Tab", "space"});
        if (!orvik::test::spin_until([&] { return editor.text() == kRewritten; }, 20s))
            return fail("the rewrite did not reach the field");
        const double pasted = elapsedMs(clock);
        if (run == 0)
            continue;  // the first run warms up
        toPicker.push_back(opened);
        toText.push_back(pasted);
        ours.push_back(opened + pasted);
        // The picker closes a moment after the rewrite.
        orvik::test::spin_until(
            [] {
                return !tool("xdotool", {"search", "--onlyvisible", "--name", "Rewrite selected text"});
            },
            5s);
    }

    // The same job as a shell pipeline. Timed until the rewrite is in the
    // field: xclip stays behind to serve the clipboard.
    const QString pipeline = QStringLiteral(
        "xdotool key ctrl+c && "
        "selection=$(xclip -o -selection clipboard) && "
        "body=$(jq -cn --arg text \"$selection\" '{preset_id: \"clean\", text: $text, target_language: \"English\"}' "
        "| curl -sS -H \"Authorization: Bearer $1\" -H 'Content-Type: application/json' --data-binary @- "
        "\"$2/api/desktop/transform\") && "
        "printf '%s' \"$body\" | jq -j .transformed_text | xclip -i -selection clipboard >/dev/null 2>&1 && "
        "xdotool key ctrl+v");
    std::vector<double> shell;
    for (int run = 0; run < kRuns; ++run) {
        if (!selectDraft())
            return fail("the text field did not have the keyboard");
        QProcess sh;
        QElapsedTimer clock;
        clock.start();
        sh.start(QStringLiteral("sh"), {"-c", pipeline, "sh", token, url});
        if (!orvik::test::spin_until([&] { return editor.text() == kRewritten; }, 20s))
            return fail("the pipeline's rewrite did not arrive");
        shell.push_back(elapsedMs(clock));
        sh.waitForFinished(5000);
    }
    orvik.terminate();
    orvik.waitForFinished(5000);
    std::printf("{\"hotkey_to_picker_ms\": %.1f, \"pick_to_text_ms\": %.1f, \"orvik_ms\": %.1f, "
                "\"pipeline_ms\": %.1f}\n",
                median(toPicker), median(toText), median(ours), median(shell));
    return 0;
}
