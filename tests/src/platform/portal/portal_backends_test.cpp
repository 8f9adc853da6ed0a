// The Wayland back ends against a stand-in portal on a private session bus
// (fake_portal, a child process): the hotkey's press and release through
// GlobalShortcuts, the paste keystroke through the RemoteDesktop keyboard,
// the user's refusal of either, and, with no portal on the bus, clipboard
// delivery and a report that says so.

#include "src/platform/desktop_session.h"
#include "src/platform/fake/fake_clipboard.h"
#include "src/platform/integration_mechanisms.h"
#include "src/platform/portal/portal_global_shortcuts.h"
#include "src/platform/portal/portal_keyboard.h"
#include "src/platform/system_facilities.h"
#include "src/shell/desktop_integration_report.h"
#include "src/text/paste.h"
#include "tests/src/shell/shell_fixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvik;
using namespace orvik::platform;
using namespace std::chrono_literals;

namespace {

const QString kPortalName = QStringLiteral("org.freedesktop.portal.Desktop");

// The fake portal as a child process, up once its name is on the bus and
// gone (name released) when this ends.
class FakePortalProcess {
public:
    // The watcher and spy exist before the process starts, so a quick registration is still
    // counted; up_ needs the process started and the name seen within 20 seconds.
    explicit FakePortalProcess(bool decline = false)
    {
        QDBusServiceWatcher watcher(kPortalName, QDBusConnection::sessionBus(),
                                    QDBusServiceWatcher::WatchForRegistration);
        QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(ORVIK_FAKE_PORTAL),
                       decline ? QStringList{QStringLiteral("--decline")} : QStringList{});
        up_ = process_.waitForStarted() && (registered.count() > 0 || registered.wait(20000));
    }

    // Waits for the name to leave the bus so a later test's fake, or its check that no portal is
    // present, does not see this one; a process still running 10 seconds after terminate is
    // killed.
    ~FakePortalProcess()
    {
        QDBusServiceWatcher watcher(kPortalName, QDBusConnection::sessionBus(),
                                    QDBusServiceWatcher::WatchForUnregistration);
        QSignalSpy unregistered(&watcher, &QDBusServiceWatcher::serviceUnregistered);
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
        // Waits only while the name is still registered, since its removal may already have been
        // signalled.
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortalName))
            unregistered.wait(10000);
    }

    bool up() const { return up_; }

    // Calls a control method such as "Triggers" and returns the first reply argument as a string
    // list.
    QStringList ask(const char *member) const
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(control(member));
        return reply.arguments().value(0).toStringList();
    }

    // Sends Activated or Deactivated for `id` without waiting for it.
    void press(const QString &id, bool down) const
    {
        // Sent asynchronously, so presses can be queued back to back while the test spins the
        // event loop for the listeners.
        QDBusMessage message = control(down ? "Activate" : "Deactivate");
        message << id;
        QDBusConnection::sessionBus().asyncCall(message);
    }

private:
    static QDBusMessage control(const char *member)
    {
        return QDBusMessage::createMethodCall(kPortalName, QStringLiteral("/org/freedesktop/portal/desktop"),
                                              QStringLiteral("org.orvik.test.FakePortal"), QString::fromLatin1(member));
    }

    QProcess process_;
    bool up_ = false;
};

// The session as a Wayland desktop with this process's (offscreen) Qt.
DesktopRoutes probe_wayland()
{
    // Set only around the probe so it sees a Wayland session type for this offscreen process, then
    // removed before returning.
    qputenv("XDG_SESSION_TYPE", "wayland");
    const DesktopRoutes routes = choose_desktop_routes(probe_session(QDBusConnection::sessionBus()));
    qunsetenv("XDG_SESSION_TYPE");
    return routes;
}

qsizetype count_of(const QStringList &list, const QString &item)
{
    return list.count(item);
}

// A native layer whose hotkeys go through the back end of `routes`.
class PortalShell : public ::testing::Test {
protected:
    // Each call replaces layer_, dropping any earlier layer; hotkeys use
    // make_global_shortcuts(routes), and timers are the manual kind.
    void make_layer(const DesktopRoutes &routes)
    {
        layer_ = std::make_unique<native::NativeLayer>(native::ShellFacilities{
            .clipboard = std::make_unique<FakeClipboard>(),
            .global_shortcuts = make_global_shortcuts(routes),
            .tray = std::make_unique<FakeTray>(),
            .timers = std::make_unique<test::ManualTimers>(),
        });
    }

    bridge::Result invoke(const char *name, const QJsonObject &args)
    {
        return test::invoke_and_wait(layer_->bridge(), QString::fromLatin1(name), args);
    }

    // Returns a reference into events_; std::map keeps element references valid across later
    // insertions, so the listener's captured log and the caller's reference both survive a second
    // record call.
    std::vector<QString> &record(const char *event)
    {
        auto &log = events_[event];
        layer_->bridge().listen(QString::fromLatin1(event),
                                [&log](const QJsonValue &payload) { log.push_back(payload.toString()); });
        return log;
    }

    // Pastes through `input` as the paste command does: staged on a
    // clipboard, the keystroke on a worker thread.
    std::expected<void, QString> paste(InputSynthesis &input, const QString &text)
    {
        // The fourth member, a callback taking milliseconds, does nothing here, so any wait it is
        // given returns at once.
        const native::TextEnvironment env{clipboard_, input, pool_, [](std::chrono::milliseconds) {}};
        return native::paste_into_active_window(text, env);
    }

    std::unique_ptr<native::NativeLayer> layer_;
    std::map<std::string, std::vector<QString>> events_;
    FakeClipboard clipboard_;
    QThreadPool pool_;
};

// Modifier flags are narrowed to std::uint8_t, so combined flags must fit in eight bits.
Hotkey hotkey(int modifiers, const char *code)
{
    return {static_cast<std::uint8_t>(modifiers), QString::fromLatin1(code)};
}

// The four entries the fake logs for one paste, each "keysym state": the first keysym is pressed,
// the second pressed and released, then the first released.
const QStringList kControlV{QStringLiteral("65507 1"), QStringLiteral("118 1"), QStringLiteral("118 0"),
                            QStringLiteral("65507 0")};

}  // namespace

TEST(DesktopRoutes, FollowTheSessionTypeAndWhatThePortalOffers)
{
    struct Case {
        const char *name;
        SessionFacts facts;
        HotkeyRoute hotkeys;
        PasteRoute paste;
    };
    // clang-format off
    const Case cases[] = {
        {"X11 session", {.qt_platform = QStringLiteral("xcb"), .session_type = QStringLiteral("x11")},
         HotkeyRoute::X11KeyGrab, PasteRoute::XTest},
        {"X11 session with a nested compositor", {.qt_platform = QStringLiteral("xcb"), .session_type = QStringLiteral("x11"), .wayland_display = true},
         HotkeyRoute::X11KeyGrab, PasteRoute::XTest},
        {"headless", {.qt_platform = QStringLiteral("offscreen")}, HotkeyRoute::X11KeyGrab, PasteRoute::XTest},
        {"Wayland with both portals", {.qt_platform = QStringLiteral("wayland"), .global_shortcuts = 1u, .remote_keyboard = 2u},
         HotkeyRoute::PortalGlobalShortcuts, PasteRoute::PortalRemoteDesktop},
        {"XWayland client with both portals", {.qt_platform = QStringLiteral("xcb"), .session_type = QStringLiteral("wayland"), .global_shortcuts = 1u, .remote_keyboard = 1u},
         HotkeyRoute::PortalGlobalShortcuts, PasteRoute::PortalRemoteDesktop},
        {"XWayland client without portals", {.qt_platform = QStringLiteral("xcb"), .session_type = QStringLiteral("wayland")},
         HotkeyRoute::X11KeyGrab, PasteRoute::ClipboardOnly},
        {"Wayland display, no session type", {.qt_platform = QStringLiteral("wayland"), .wayland_display = true},
         HotkeyRoute::None, PasteRoute::ClipboardOnly},
        {"Wayland with shortcuts only", {.qt_platform = QStringLiteral("wayland"), .global_shortcuts = 1u},
         HotkeyRoute::PortalGlobalShortcuts, PasteRoute::ClipboardOnly},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Each case goes straight to choose_desktop_routes, with no bus involved.
        const DesktopRoutes routes = choose_desktop_routes(c.facts);
        EXPECT_EQ(routes.hotkeys, c.hotkeys) << c.name;
        EXPECT_EQ(routes.paste, c.paste) << c.name;
        // A reason string is present exactly when a route falls short: why_no_hotkey is empty only
        // when some hotkey route was chosen, why_clipboard_only only when paste is not
        // clipboard-only.
        EXPECT_EQ(routes.why_no_hotkey.isEmpty(), routes.hotkeys != HotkeyRoute::None) << c.name;
        EXPECT_EQ(routes.why_clipboard_only.isEmpty(), routes.paste != PasteRoute::ClipboardOnly) << c.name;
    }
}

TEST(PortalTriggers, SpellTheHotkeyInTheFreedesktopShortcutNotation)
{
    const struct {
        Hotkey key;
        QString trigger;
    } cases[] = {
        {hotkey(Hotkey::Control | Hotkey::Alt, "Space"), QStringLiteral("CTRL+ALT+space")},
        {hotkey(Hotkey::Super | Hotkey::Shift, "KeyD"), QStringLiteral("SHIFT+LOGO+d")},
        {hotkey(Hotkey::Alt, "Digit5"), QStringLiteral("ALT+5")},
        {hotkey(0, "F12"), QStringLiteral("F12")},
        {hotkey(Hotkey::Control, "Backspace"), QStringLiteral("CTRL+BackSpace")},
        {hotkey(Hotkey::Control, "Enter"), QStringLiteral("CTRL+Return")},
        {hotkey(Hotkey::Control, "PageUp"), QString()},
    };
    // Modifiers come out in a fixed order whatever the flags, with letter keys lowercased
    // (Super+Shift+D gives "SHIFT+LOGO+d"); a key with no notation, PageUp here, yields an empty
    // trigger.
    for (const auto &c : cases)
        EXPECT_EQ(portal_trigger(c.key), c.trigger) << c.key.code.toStdString();
}

// Needs a session bus with no portal name on it; each FakePortalProcess waits in its destructor
// for its name to leave.
TEST_F(PortalShell, WithoutAPortalOnTheBusDictationsGoToTheClipboardAndTheReportSaysWhy)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "runs under dbus-run-session";
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortalName));
    const DesktopRoutes routes = probe_wayland();
    EXPECT_EQ(routes.hotkeys, HotkeyRoute::None);
    EXPECT_EQ(routes.paste, PasteRoute::ClipboardOnly);

    const auto input =
        make_input_synthesis(routes, std::make_shared<PortalKeyboard>(QDBusConnection::sessionBus(), 5s));
    // The paste fails, yet the text is still staged on the clipboard for the user to paste by
    // hand.
    const auto pasted = paste(*input, QStringLiteral("hello there"));
    ASSERT_FALSE(pasted);
    EXPECT_TRUE(pasted.error().startsWith(
        QStringLiteral("could not initialise input synthesiser: direct paste is not available: this Wayland "
                       "session offers no RemoteDesktop portal")))
        << pasted.error().toStdString();
    EXPECT_EQ(clipboard_.read_text().value_or(QString()), QStringLiteral("hello there")) << "left for Ctrl+V";

    make_layer(routes);
    const auto registered =
        invoke("register_global_hotkey", {{QStringLiteral("accelerator"), QStringLiteral("Ctrl+Alt+Space")}});
    ASSERT_FALSE(registered);
    EXPECT_TRUE(registered.error().contains(QStringLiteral("offers no GlobalShortcuts portal")))
        << registered.error().toStdString();

    // No hotkey and no refusal, so each report entry's reason can come only from the routes.
    const QJsonObject report =
        native::desktop_integration_state(QString(), std::nullopt, true, integration_mechanisms(routes, std::nullopt));
    const QJsonObject paste_entry = report.value(QStringLiteral("directPaste")).toObject();
    EXPECT_FALSE(paste_entry.value(QStringLiteral("available")).toBool());
    EXPECT_EQ(paste_entry.value(QStringLiteral("status")).toString(), QStringLiteral("clipboard_only"));
    EXPECT_TRUE(
        paste_entry.value(QStringLiteral("reason")).toString().contains(QStringLiteral("no RemoteDesktop portal")));
    const QJsonObject hotkey_entry = report.value(QStringLiteral("globalHotkey")).toObject();
    EXPECT_FALSE(hotkey_entry.value(QStringLiteral("available")).toBool());
    EXPECT_EQ(hotkey_entry.value(QStringLiteral("status")).toString(), QStringLiteral("unsupported"));
    EXPECT_TRUE(hotkey_entry.value(QStringLiteral("reason")).toString().contains(QStringLiteral("orvik-cli toggle")));
}

TEST_F(PortalShell, APortalOfferingBothInterfacesCarriesTheHotkeyAndThePasteKeystroke)
{
    FakePortalProcess portal;
    ASSERT_TRUE(portal.up());
    // With the fake up, the same probe now finds both interfaces offered.
    const DesktopRoutes routes = probe_wayland();
    ASSERT_EQ(routes.hotkeys, HotkeyRoute::PortalGlobalShortcuts);
    ASSERT_EQ(routes.paste, PasteRoute::PortalRemoteDesktop);

    const QJsonObject report =
        native::desktop_integration_state(QStringLiteral("Ctrl+Alt+Space"), QStringLiteral("Ctrl+Alt+Space"), true,
                                          integration_mechanisms(routes, std::nullopt));
    EXPECT_TRUE(report.value(QStringLiteral("globalHotkey"))
                    .toObject()
                    .value(QStringLiteral("reason"))
                    .toString()
                    .contains(QStringLiteral("GlobalShortcuts")));
    EXPECT_TRUE(report.value(QStringLiteral("directPaste"))
                    .toObject()
                    .value(QStringLiteral("reason"))
                    .toString()
                    .contains(QStringLiteral("RemoteDesktop keyboard")));

    // The hotkeys: each registration binds the whole set in a new session.
    make_layer(routes);
    auto &dictation = record("orvik:hotkey");
    auto &selection = record("orvik:selection-hotkey");
    // The second registration rebinds the whole set, so the dictation trigger is logged twice:
    // once alone, then with the selection shortcut.
    ASSERT_TRUE(invoke("register_global_hotkey", {{QStringLiteral("accelerator"), QStringLiteral("Ctrl+Alt+Space")}}));
    ASSERT_TRUE(invoke("register_selection_transform_hotkey",
                       {{QStringLiteral("accelerator"), QStringLiteral("Super+Shift+R")}}));
    const QString dictation_id = portal_shortcut_id(hotkey(Hotkey::Control | Hotkey::Alt, "Space"));
    const QString selection_id = portal_shortcut_id(hotkey(Hotkey::Super | Hotkey::Shift, "KeyR"));
    EXPECT_EQ(portal.ask("Triggers"), (QStringList{dictation_id + QStringLiteral("=CTRL+ALT+space"),
                                                   dictation_id + QStringLiteral("=CTRL+ALT+space"),
                                                   selection_id + QStringLiteral("=SHIFT+LOGO+r")}));
    // One Closed entry: the first session closed when the second was bound.
    EXPECT_EQ(portal.ask("Closed").size(), 1) << "the first session goes when the second is bound";

    // Each press is awaited before the next, so the logged order is the order sent.
    portal.press(dictation_id, true);
    ASSERT_TRUE(test::spin_until([&] { return dictation.size() == 1; }));
    portal.press(dictation_id, false);
    ASSERT_TRUE(test::spin_until([&] { return dictation.size() == 2; }));
    EXPECT_EQ(dictation, (std::vector<QString>{QStringLiteral("pressed"), QStringLiteral("released")}));
    portal.press(selection_id, true);
    // Sent back to back; the fake handles them in order, so pressed still precedes released.
    portal.press(selection_id, false);
    ASSERT_TRUE(test::spin_until([&] { return selection.size() == 2; }));
    EXPECT_EQ(selection, (std::vector<QString>{QStringLiteral("pressed"), QStringLiteral("released")}));
    // The selection presses reached only the selection listener.
    EXPECT_EQ(dictation.size(), 2u);

    // After unregistering, the dictation shortcut's presses are not reported.
    ASSERT_TRUE(invoke("unregister_global_hotkey", {}));
    portal.press(dictation_id, true);
    portal.press(selection_id, true);
    // The selection press was sent after the dictation press, so its arrival is the marker that a
    // dictation event, had one been reported, would already have come.
    ASSERT_TRUE(test::spin_until([&] { return selection.size() == 3; }));
    EXPECT_EQ(dictation.size(), 2u);

    // The paste: Ctrl+V as keysyms, the desktop asked once for two pastes.
    auto keyboard = std::make_shared<PortalKeyboard>(QDBusConnection::sessionBus(), 20s);
    const auto input = make_input_synthesis(routes, keyboard);
    ASSERT_TRUE(paste(*input, QStringLiteral("first")));
    ASSERT_TRUE(paste(*input, QStringLiteral("second")));
    // Both pastes used the same started session, so the keysyms were accepted and logged twice in
    // full.
    EXPECT_EQ(portal.ask("Keys"), kControlV + kControlV);
    // Only one Start across two pastes: the keyboard keeps its session between them.
    EXPECT_EQ(count_of(portal.ask("Calls"), QStringLiteral("RemoteDesktop.Start")), 1);
    // The clipboard keeps the latest staged text.
    EXPECT_EQ(clipboard_.read_text().value_or(QString()), QStringLiteral("second"));
}

TEST_F(PortalShell, ARefusalInTheDesktopsDialogIsAClearErrorAndIsNotAskedAgain)
{
    // In decline mode every dialog call, BindShortcuts and Start, answers code 1.
    FakePortalProcess portal(/*decline=*/true);
    ASSERT_TRUE(portal.up());
    const DesktopRoutes routes = probe_wayland();
    ASSERT_EQ(routes.hotkeys, HotkeyRoute::PortalGlobalShortcuts);

    make_layer(routes);
    const auto registered =
        invoke("register_global_hotkey", {{QStringLiteral("accelerator"), QStringLiteral("Ctrl+Alt+Space")}});
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error(), QStringLiteral("Could not register hotkey \"Ctrl+Alt+Space\": the request was "
                                                 "declined in the desktop's dialog"));

    auto keyboard = std::make_shared<PortalKeyboard>(QDBusConnection::sessionBus(), 20s);
    const auto input = make_input_synthesis(routes, keyboard);
    // Both pastes fail with the refusal, and each still leaves its text on the clipboard.
    for (const QString &text : {QStringLiteral("one"), QStringLiteral("two")}) {
        const auto pasted = paste(*input, text);
        ASSERT_FALSE(pasted);
        EXPECT_TRUE(pasted.error().startsWith(QStringLiteral(
            "could not initialise input synthesiser: direct paste is not available: the remote keyboard was declined")))
            << pasted.error().toStdString();
        EXPECT_EQ(clipboard_.read_text().value_or(QString()), text);
    }
    // A single Start across both pastes: once declined, the keyboard does not ask again, and no
    // keysym was sent.
    EXPECT_EQ(count_of(portal.ask("Calls"), QStringLiteral("RemoteDesktop.Start")), 1);
    EXPECT_TRUE(portal.ask("Keys").isEmpty());

    // The keyboard's stored refusal is passed to the report, which turns it into a clipboard-only
    // entry naming the decline.
    const QJsonObject paste_entry =
        native::desktop_integration_state(QString(), std::nullopt, true,
                                          integration_mechanisms(routes, keyboard->refusal()))
            .value(QStringLiteral("directPaste"))
            .toObject();
    EXPECT_EQ(paste_entry.value(QStringLiteral("status")).toString(), QStringLiteral("clipboard_only"));
    EXPECT_TRUE(paste_entry.value(QStringLiteral("reason")).toString().contains(QStringLiteral("declined")));
}
