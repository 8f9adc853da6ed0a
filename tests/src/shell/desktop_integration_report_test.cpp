/*
 * Calls the bridge command get_desktop_integration_state through ShellFixture and checks the JSON
 * it returns. The globalHotkey entry compares the caller's configured hotkey text with the text
 * stored in the dictation slot. The tray, directPaste, clipboardCopy and secureTokenStorage
 * entries describe the facilities this build uses. Tests steer the fixture's fakes, shortcuts_ and
 * tray_, to produce failed registrations and a missing tray host before asking for the report.
 */
#include "src/shell/desktop_integration_report.h"
#include "tests/src/shell/shell_fixture.h"

#include <QJsonObject>

using namespace orvik;

namespace {

// If the call fails, this returns an empty object, so the caller's value lookups yield defaults
// instead of crashing. The failure itself is recorded by the EXPECT.
QJsonObject report(native::Shell &, bridge::Bridge &bridge, const QString &configured)
{
    auto result = test::invoke_and_wait(bridge, QStringLiteral("get_desktop_integration_state"),
                                        {{QStringLiteral("configuredHotkey"), configured}});
    // This is an EXPECT rather than an ASSERT because googletest's ASSERT macros can only be used
    // in functions returning void.
    EXPECT_TRUE(result);
    return result ? result->toObject() : QJsonObject();
}

class IntegrationReport : public test::ShellFixture {
protected:
    QJsonObject hotkey_entry(const QString &configured)
    {
        // Only the globalHotkey sub-object is kept. A missing key gives an empty object, whose
        // lookups read as false or empty.
        return report(shell(), bridge(), configured).value(QStringLiteral("globalHotkey")).toObject();
    }
    void register_dictation(const QString &accelerator)
    {
        // An ASSERT failure inside this void helper returns only from the helper, and the calling
        // test carries on.
        ASSERT_TRUE(invoke("register_global_hotkey", {{QStringLiteral("accelerator"), accelerator}}));
    }
};

// The rows show how the comparison works. Configured text is trimmed of Unicode whitespace, then
// compared with the stored text ignoring only ASCII case. The comparison is textual, so
// "Option+Space" does not match "Alt+Space" although both parse to the same hotkey. Stored text is
// used untrimmed, so a registered "Alt+Space " does not match. Blank configured text reports the
// registered text and counts as a match.
TEST_F(IntegrationReport, MatchesTheStoredTextIgnoringOnlyAsciiCase)
{
    const struct {
        // A null entry means the row skips register_dictation and only the unregister at the top
        // of the loop runs.
        const char *registered;  // nullptr: nothing registered
        const char *configured;
        const char *reported;
        bool matches;
    } cases[] = {
        {nullptr, "Alt+Space", "Alt+Space", false},
        {"Alt+Space", "alt+SPACE", "alt+SPACE", true},
        {"Alt+Space", "  Alt+Space\t", "Alt+Space", true},
        {"Alt+Space", "Option+Space", "Option+Space", false},
        {"Alt+Space ", "Alt+Space ", "Alt+Space", false},
        {"CommandOrControl+Shift+Space", "", "CommandOrControl+Shift+Space", true},
        {"CommandOrControl+Shift+Space", " \u3000", "CommandOrControl+Shift+Space", true},
    };
    for (const auto &c : cases) {
        // Clearing at the start of each row keeps one row's registration from deciding the next
        // row's result.
        ASSERT_TRUE(invoke("unregister_global_hotkey"));
        if (c.registered)
            register_dictation(QString::fromUtf8(c.registered));
        const QJsonObject entry = hotkey_entry(QString::fromUtf8(c.configured));
        // The trace is opened after the report is fetched. It labels the assertions that follow
        // with the configured text.
        SCOPED_TRACE(c.configured);
        EXPECT_EQ(entry.value(QStringLiteral("configuredHotkey")).toString(), QString::fromUtf8(c.reported));
        EXPECT_EQ(entry.value(QStringLiteral("registered")).toBool(), c.matches);
        // availability stays true whether or not the texts match. Only status and reason follow
        // the comparison.
        EXPECT_EQ(entry.value(QStringLiteral("available")).toBool(), true);
        EXPECT_EQ(entry.value(QStringLiteral("status")).toString(),
                  c.matches ? QStringLiteral("registered") : QStringLiteral("not_registered"));
        const QString reason = entry.value(QStringLiteral("reason")).toString();
        if (c.matches)
            EXPECT_TRUE(reason.contains(QLatin1StringView("global-shortcut facility"))) << reason.toStdString();
        else
            EXPECT_EQ(reason,
                      QStringLiteral("Global hotkey plugin is loaded; call register_global_hotkey to activate it."));
    }
}

// A failed unregister releases the hotkey but keeps the accelerator text, so this shows the report
// is decided by the stored text alone.
TEST_F(IntegrationReport, StillReportsAHotkeyWhoseUnregisterFailed)
{
    // The slot's text survives a failed unregister.
    register_dictation(QStringLiteral("Alt+Space"));
    shortcuts_->unregister_failure = QStringLiteral("server gone");
    ASSERT_FALSE(invoke("unregister_global_hotkey"));
    EXPECT_TRUE(hotkey_entry(QStringLiteral("Alt+Space")).value(QStringLiteral("registered")).toBool());
}

// A failed registration clears both the text and the hotkey, so the same configured text no longer
// matches.
TEST_F(IntegrationReport, NoLongerReportsAHotkeyWhoseReRegistrationFailed)
{
    register_dictation(QStringLiteral("Alt+Space"));
    shortcuts_->register_failure = QStringLiteral("taken");
    ASSERT_FALSE(invoke("register_global_hotkey", {{QStringLiteral("accelerator"), QStringLiteral("Alt+Space")}}));
    EXPECT_FALSE(hotkey_entry(QStringLiteral("Alt+Space")).value(QStringLiteral("registered")).toBool());
}

TEST_F(IntegrationReport, TheFixedEntriesSayWhatThisBuildUses)
{
    const QJsonObject state = report(shell(), bridge(), QString());
    // QJsonObject returns its keys in sorted order, so this pins the exact set of five entries.
    EXPECT_EQ(state.keys(), (QStringList{QStringLiteral("clipboardCopy"), QStringLiteral("directPaste"),
                                         QStringLiteral("globalHotkey"), QStringLiteral("secureTokenStorage"),
                                         QStringLiteral("tray")}));
    const QJsonObject tray = state.value(QStringLiteral("tray")).toObject();
    EXPECT_EQ(tray.value(QStringLiteral("status")).toString(), QStringLiteral("active"));
    EXPECT_EQ(
        tray.value(QStringLiteral("reason")).toString(),
        QStringLiteral("System tray icon is registered; closing the window keeps Orvik running in the background."));
    // These three entries share the same shape: available is true and status is "available".
    for (const char *key : {"directPaste", "clipboardCopy", "secureTokenStorage"}) {
        const QJsonObject entry = state.value(QLatin1StringView(key)).toObject();
        EXPECT_TRUE(entry.value(QStringLiteral("available")).toBool()) << key;
        EXPECT_EQ(entry.value(QStringLiteral("status")).toString(), QStringLiteral("available")) << key;
    }
    const auto reason = [&](const char *key) {
        return state.value(QLatin1StringView(key)).toObject().value(QStringLiteral("reason")).toString();
    };
    // The reasons name the mechanism in use: XTest sending Ctrl+V for direct paste, and libsecret
    // for token storage.
    EXPECT_TRUE(reason("directPaste").contains(QLatin1StringView("XTest")));
    EXPECT_TRUE(reason("directPaste").contains(QLatin1StringView("Ctrl+V")));
    EXPECT_TRUE(reason("secureTokenStorage").contains(QLatin1StringView("libsecret")));
}

TEST_F(IntegrationReport, WithoutATrayHostSaysClosingQuits)
{
    // The fake tray reports that no host is running, which changes every field of the tray entry.
    tray_->set_host_available(false);
    const QJsonObject tray = report(shell(), bridge(), QString()).value(QStringLiteral("tray")).toObject();
    EXPECT_FALSE(tray.value(QStringLiteral("available")).toBool());
    EXPECT_EQ(tray.value(QStringLiteral("status")).toString(), QStringLiteral("unavailable"));
    EXPECT_EQ(tray.value(QStringLiteral("reason")).toString(),
              QStringLiteral("No system tray is running, so the tray icon cannot be shown and closing the window "
                             "quits Orvik."));
}

}  // namespace
