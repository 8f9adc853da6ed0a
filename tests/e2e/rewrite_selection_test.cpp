// Rewriting selected text on a real desktop: Orvik runs against the local
// backend with its session in the keychain and the rewrite hotkey switched
// on; the user selects words in another application's field, presses the
// hotkey, picks "Clean" in the picker with the keyboard, and the rewrite
// replaces the selection there while the clipboard gets back everything it
// held (text, HTML and an image).

#include "backend_fixture.h"
#include "peer_process.h"
#include "tests/support/bridge_helpers.h"
#include "ui/core/base/local_store.h"
#include "ui/core/settings/settings.h"
#include "ui/features/app_rules/rewrite_opt_in.h"
#include "ui/features/catalogue/window_aware_settings.h"
#include "ui/features/consent/consent_record.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QByteArray runTool(const QString &program, const QStringList &arguments)
{
    return orvik::test::run_tool(program, arguments).out;
}

struct Clipboard {
    QByteArray text, html, png;
    bool operator==(const Clipboard &) const = default;
};

Clipboard readClipboard()
{
    const auto read = [](const char *target) {
        return runTool("xclip", {"-o", "-selection", "clipboard", "-t", target});
    };
    return {read("UTF8_STRING"), read("text/html"), read("image/png")};
}

QString activeWindowName()
{
    return QString::fromUtf8(runTool("xdotool", {"getactivewindow", "getwindowname"})).trimmed();
}

TEST(RewriteSelection, TheRewriteReplacesTheSelectionInTheOtherApplicationAndTheClipboardComesBack)
{
    orvik::backend::testing::LocalBackend backend;
    const QString token = QString::fromStdString(backend.sign_in("ada@example.com"));
    const QString url = QString::fromStdString(backend.url());
    const orvik::test::ToolRun saved = orvik::test::run_tool(
        ORVIK_CLI, {"invoke", "orvik_secure_session_save", QStringLiteral(R"({"token":"%1"})").arg(token)});
    ASSERT_EQ(saved.exit_code, 0) << saved.err.toStdString();
    {
        orvik::ui::LocalStore store(orvik::ui::LocalStore::defaultPath());
        orvik::ui::DesktopSettings settings = orvik::ui::defaultSettings();
        settings.backendUrl = url;
        orvik::ui::saveSettings(store, settings);
        // The reporting question was answered on that earlier day too.
        orvik::ui::writeConsentRecord(store, orvik::ui::decidedConsent(false, false));
        // Switched on earlier in the settings, after agreeing to rewrites.
        orvik::ui::acceptRewriteOptIn(store);
        orvik::ui::WindowAwareSettings rewrite;
        rewrite.selectionTransformEnabled = true;
        rewrite.selectionTransformHotkey = QStringLiteral("Ctrl+Shift+J");
        orvik::ui::WindowAwareSettingsStore(&store).write(rewrite);
    }

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVIK_BACKEND_URL", url);
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(ORVIK_APP, {});
    ASSERT_TRUE(app.waitForStarted());
    const auto served = [&](const std::string &line) {
        const auto lines = backend.log_lines();
        return std::ranges::any_of(lines, [&](const std::string &l) { return l.find(line) != std::string::npos; });
    };
    ASSERT_TRUE(orvik::test::spin_until([&] { return served("GET /api/auth/session 200"); }, 60s));

    orvik::test::PeerProcess editor(QStringLiteral("Notes"));
    ASSERT_TRUE(editor.wait_ready());
    editor.set_text(QStringLiteral("Draft: um so the the report is ready"));
    ASSERT_TRUE(editor.offer_clipboard());
    const Clipboard before = readClipboard();
    ASSERT_TRUE(before.png.startsWith("\x89PNG"));
    editor.send("select 7 29");  // everything after "Draft: "
    ASSERT_TRUE(orvik::test::spin_until([&] { return activeWindowName() == QStringLiteral("Notes"); }, 10s));

    // The hotkey may be grabbed a moment after the session is accepted.
    bool opened = false;
    for (int attempt = 0; attempt < 20 && !opened; ++attempt) {
        runTool("xdotool", {"key", "ctrl+shift+j"});
        opened =
            orvik::test::spin_until([&] { return activeWindowName() == QStringLiteral("Rewrite selected text"); }, 3s);
    }
    ASSERT_TRUE(opened) << "the picker did not open; the active window is " << activeWindowName().toStdString();

    // The keyboard is in the picker: past its close button to the first
    // option, "Clean".
    runTool("xdotool", {"key", "Tab", "Tab", "space"});
    ASSERT_TRUE(orvik::test::spin_until([&] { return !editor.text().contains(QStringLiteral("um so")); }, 30s))
        << "the field holds: " << editor.text().toStdString();
    // The local service's "Clean" drops the filler and finishes the sentence;
    // what was not selected stays.
    EXPECT_EQ(editor.text(), QStringLiteral("Draft: So the the report is ready."));

    ASSERT_TRUE(orvik::test::spin_until([&] { return readClipboard() == before; }, 10s))
        << "the clipboard holds: " << readClipboard().text.toStdString();
    EXPECT_TRUE(orvik::test::spin_until(
        [&] {
            return runTool("xdotool", {"search", "--onlyvisible", "--name", "Rewrite selected text"}).isEmpty();
        },
        10s))
        << "the picker closes after a rewrite";

    app.terminate();
    app.waitForFinished(5000);
}

}  // namespace
