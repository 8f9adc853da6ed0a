// The start-at-login switch of the General room: against a scripted
// facility for its states, and against the real XDG autostart entry in a
// private configuration folder, through the native layer's bridge.

#include "settings_fixture.h"
#include "src/platform/fake/fake_clipboard.h"
#include "src/platform/x11/xdg_autostart.h"
#include "src/wiring/native_layer.h"
#include "ui/core/widgets/view_style.h"
#include "ui/features/settings_screens/autostart_toggle.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

using namespace orvik;
using namespace orvik::ui;
using bridge::LaunchAtLogin;

namespace {

// Checks the start-at-login checkbox in the settings screen's General room. Each test opens the
// room on a bridge and waits for the asynchronous query to finish, then compares a Shown snapshot
// of the checkbox, its hint and its failure label. The first group scripts the bridge's
// launch-at-login handler and records the actions it receives. The second group routes the bridge
// to a native layer whose XdgAutostart writes entries under a temporary XDG_CONFIG_HOME. The
// looping tests reset the screen before the controller between cases, and a last test saves
// screenshots.
const QString kLabel = QStringLiteral("Start Orvik when I log in");
const QString kAvailable = QStringLiteral(
    "Off by default — Orvik only registers itself with your system's startup apps when you turn this on.");
const QString kUnavailable =
    QStringLiteral("Only available in the Orvik desktop app — the browser preview can't manage startup apps.");

// What the switch shows.
struct Shown {
    // checked and enabled mirror the checkbox and hint is the hint label's text. failure holds the
    // failure label's text only while that label is visible to the room, so a hidden leftover
    // message counts as empty.
    bool checked, enabled;
    QString hint, failure;
    // Defaulted equality lets EXPECT_EQ compare whole snapshots field by field.
    bool operator==(const Shown &) const = default;
};

// gtest uses this printer when a Shown comparison fails, so the failure message lists all four
// fields.
std::ostream &operator<<(std::ostream &out, const Shown &s)
{
    return out << "{checked " << s.checked << ", enabled " << s.enabled << ", hint \"" << s.hint.toStdString()
               << "\", failure \"" << s.failure.toStdString() << "\"}";
}

// Builds the expected failure text: the fixed prefix, then the reason passed through
// i18n::isolated. An expectation written with it matches only if the widget wraps the reason the
// same way.
QString failure(const QString &reason)
{
    return QStringLiteral("Could not update startup setting: ") + i18n::isolated(reason);
}

// Adds to SettingsFixture a General room opened on any bridge, plus helpers that read and click
// its checkbox.
struct ToggleFixture : test::SettingsFixture {
    QWidget *room = nullptr;

    // Default settings are saved first so every case starts from the same stored state, and a
    // fresh controller and screen are then built on the given bridge. A null bridge means the app
    // runs without the native side. ASSERT_TRUE inside a void helper returns only from the helper,
    // so the calling test carries on.
    void openGeneral(bridge::Bridge *native)
    {
        ui::saveSettings(local, ui::defaultSettings());
        controller = std::make_unique<ui::MainController>(native, local, session);
        screen = std::make_unique<ui::SettingsScreen>(*controller);
        screen->resize(420, 640);
        screen->show();
        room = openRoom(QStringLiteral("general"));
        ASSERT_TRUE(room);
    }
    // Looks the checkbox up by its label on every call, so it follows whichever room openGeneral
    // opened last.
    QCheckBox *box() const { return find<QCheckBox>(room, kLabel); }
    Shown shown() const
    {
        // shown() finds both labels by object name and dereferences them, and the checkbox,
        // without checking them.
        const auto *failureLabel = room->findChild<QLabel *>(QStringLiteral("autostartFailure"));
        return {box()->isChecked(), box()->isEnabled(),
                room->findChild<QLabel *>(QStringLiteral("autostartHint"))->text(),
                failureLabel->isVisibleTo(room) ? failureLabel->text() : QString()};
    }
    // Waits until no request is in flight (the box is usable, or the
    // facility is known to be missing).
    bool settled() const
    {
        // Returns false if spin_until gives up, and callers wrap it in ASSERT_TRUE. The
        // unavailable hint also ends the wait, because the box then stays disabled for good.
        return test::spin_until([&] { return box()->isEnabled() || shown().hint == kUnavailable; });
    }
    // Clicks 8 pixels in from the left edge at mid-height, not at the widget centre that QTest
    // uses by default.
    void flip() { QTest::mouseClick(box(), Qt::LeftButton, {}, QPoint(8, box()->height() / 2)); }
};

// ---- against a scripted facility -------------------------------------------

TEST(AutostartLabel, SaysLoggingInOnLinuxAndMacAndWindowsOnWindows)
{
    // One English translator covers all three platforms, because only the key passed to t()
    // changes. Linux and Mac share the login wording.
    const i18n::Translator english(QStringLiteral("en"), HostPlatform::Linux);
    EXPECT_EQ(english.t(autostartLabelKey(HostPlatform::Linux)), kLabel);
    EXPECT_EQ(english.t(autostartLabelKey(HostPlatform::Mac)), kLabel);
    EXPECT_EQ(english.t(autostartLabelKey(HostPlatform::Windows)), QStringLiteral("Start Orvik when Windows starts"));
}

using AutostartToggleTest = ToggleFixture;

TEST_F(AutostartToggleTest, WithoutTheDesktopAppItIsOffAndCannotBeChanged)
{
    // With a null bridge no query can be sent, so the box is off and locked with the unavailable
    // hint at once, with no wait.
    openGeneral(nullptr);
    EXPECT_EQ(shown(), (Shown{false, false, kUnavailable, QString()}));
}

TEST_F(AutostartToggleTest, IsAskedWhenShownAndLockedUntilTheAnswer)
{
    // The scripted facility answers every action with "on".
    bridge.onLaunchAtLogin([](LaunchAtLogin) { return bridge::LaunchAtLoginResult(true); });
    openGeneral(&bridge);
    // This is checked straight after opening: exactly one Query has gone out, and the box stays
    // disabled until the event loop delivers its answer.
    EXPECT_EQ(bridge.launchAtLoginCalls(), QList<LaunchAtLogin>{LaunchAtLogin::Query});
    EXPECT_FALSE(box()->isEnabled()) << "usable before the facility answered";
    ASSERT_TRUE(settled());
    EXPECT_EQ(shown(), (Shown{true, true, kAvailable, QString()}));
    // The label and the available hint also reach assistive technology, as the accessible name and
    // description.
    EXPECT_EQ(box()->accessibleName(), kLabel);
    EXPECT_EQ(box()->accessibleDescription(), kAvailable);
}

TEST_F(AutostartToggleTest, AFacilityThatCannotBeAskedCountsAsMissing)
{
    // An error in answer to Query is treated as though no facility existed, not shown as a
    // failure.
    bridge.onLaunchAtLogin(
        [](LaunchAtLogin) { return bridge::LaunchAtLoginResult(std::unexpected(QStringLiteral("no"))); });
    openGeneral(&bridge);
    ASSERT_TRUE(settled());
    EXPECT_EQ(shown(), (Shown{false, false, kUnavailable, QString()}));
}

TEST_F(AutostartToggleTest, AChangeShowsWhatTheFacilityReportsAfterwardsAndAFailureSaysWhy)
{
    // Each case gives the answer to Enable and the state that the following Query reports.
    // expected is what the switch shows after both.
    const struct {
        const char *name;
        bridge::LaunchAtLoginResult enabling;
        bool stateAfterwards;
        Shown expected;
    } cases[] = {
        {"turned on", true, true, {true, true, kAvailable, QString()}},
        // The session's own tools may keep an entry from starting.
        {"turned on but reported off", true, false, {false, true, kAvailable, QString()}},
        {"refused",
         std::unexpected(QStringLiteral("could not create the folder /x/autostart")),
         false,
         {false, true, kAvailable, failure(QStringLiteral("could not create the folder /x/autostart"))}},
    };
    // Each case gets its own FakeBridge so call logs do not carry over. The handler keeps a local
    // flag that Query returns and Enable overwrites with stateAfterwards, even when Enable itself
    // fails.
    for (const auto &c : cases) {
        test::FakeBridge scripted;
        bool enabled = false;
        scripted.onLaunchAtLogin([&](LaunchAtLogin action) -> bridge::LaunchAtLoginResult {
            if (action == LaunchAtLogin::Query)
                return enabled;
            enabled = c.stateAfterwards;
            return c.enabling;
        });
        openGeneral(&scripted);
        ASSERT_TRUE(settled()) << c.name;
        // The box starts unchecked, so this click sends Enable.
        flip();
        EXPECT_FALSE(box()->isEnabled()) << c.name << ": usable while the change runs";
        // The wait ends only after three calls: the first Query, Enable, and a follow-up Query.
        // The shown state therefore comes from the facility's later report, not from the click,
        // which is why "turned on but reported off" ends unchecked.
        ASSERT_TRUE(test::spin_until([&] { return scripted.launchAtLoginCalls().size() == 3 && box()->isEnabled(); }))
            << c.name;
        EXPECT_EQ(scripted.launchAtLoginCalls(),
                  (QList<LaunchAtLogin>{LaunchAtLogin::Query, LaunchAtLogin::Enable, LaunchAtLogin::Query}))
            << c.name;
        EXPECT_EQ(shown(), c.expected) << c.name;
        // The screen goes before the controller it was built on.
        screen.reset();
        controller.reset();
    }
}

TEST_F(AutostartToggleTest, AnAnswerForAClosedRoomIsDropped)
{
    // The screen and controller are torn down before the first Query's answer is processed. The
    // test then checks that no further action was sent.
    openGeneral(&bridge);
    screen.reset();
    controller.reset();
    QCoreApplication::processEvents();  // the answer arrives now, to nobody
    EXPECT_EQ(bridge.launchAtLoginCalls(), QList<LaunchAtLogin>{LaunchAtLogin::Query});
}

// ---- against the real XDG autostart entry ----------------------------------

// A private configuration folder for the length of one test.
struct ConfigHome {
    // The constructor points XDG_CONFIG_HOME at a config folder inside dir that does not exist
    // yet, so the writer has to create it.
    QTemporaryDir dir;
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    ConfigHome() { point(dir.path() + QStringLiteral("/config")); }
    // Puts the previously saved value back when the test ends.
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", saved); }
    void point(const QString &path) const { qputenv("XDG_CONFIG_HOME", QFile::encodeName(path)); }
    // This path is valid only while point() still aims at the default folder. The repointing test
    // builds its own entry path from config.
    QString entry() const { return dir.path() + QStringLiteral("/config/autostart/com.orvik.desktop.desktop"); }
};

struct RealAutostartTest : ToggleFixture {
    ConfigHome home;
    std::unique_ptr<native::NativeLayer> layer;

    // The layer gets a fake clipboard and the real XDG autostart writer. The writer receives a
    // fixed executable path that the entry's Exec line is checked for.
    void SetUp() override
    {
        layer = std::make_unique<native::NativeLayer>(native::ShellFacilities{
            .clipboard = std::make_unique<platform::FakeClipboard>(),
            .autostart = std::make_unique<platform::XdgAutostart>(QStringLiteral("/opt/orvik/bin/orvik")),
        });
    }
    // Torn down in order: screen, then controller, then layer, each before the thing it was built
    // on.
    void TearDown() override
    {
        screen.reset();
        controller.reset();
        layer.reset();
    }
};

TEST_F(RealAutostartTest, TurningItOnWritesTheEntryAndOffRemovesIt)
{
    openGeneral(&layer->bridge());
    ASSERT_TRUE(settled());
    // A fresh config folder has no entry, so the real query reports off and the box is usable.
    EXPECT_EQ(shown(), (Shown{false, true, kAvailable, QString()}));

    flip();
    ASSERT_TRUE(test::spin_until([&] { return box()->isEnabled(); }));
    EXPECT_EQ(shown(), (Shown{true, true, kAvailable, QString()}));
    QFile entry(home.entry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << home.entry().toStdString();
    // The Exec line carries the path given to XdgAutostart, in quotes and ending the line.
    EXPECT_TRUE(entry.readAll().contains("Exec=\"/opt/orvik/bin/orvik\"\n"));
    entry.close();

    flip();
    ASSERT_TRUE(test::spin_until([&] { return box()->isEnabled(); }));
    EXPECT_EQ(shown(), (Shown{false, true, kAvailable, QString()}));
    EXPECT_FALSE(QFile::exists(home.entry()));
}

TEST_F(RealAutostartTest, AnEntryMadeElsewhereIsShownWhenTheRoomOpens)
{
    // The entry is written by hand before the room opens. Its Exec differs from the configured
    // path, yet the room shows the switch as on.
    QDir().mkpath(QFileInfo(home.entry()).absolutePath());
    QFile entry(home.entry());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=orvik\n");
    entry.close();
    openGeneral(&layer->bridge());
    ASSERT_TRUE(settled());
    EXPECT_EQ(shown(), (Shown{true, true, kAvailable, QString()}));
}

// Makes `path` a folder no one can write to, root included: a read-only
// mount in this test's own mount namespace (tests/support/with-mount-namespace).
// Empty when it worked, else why not.
QString mountReadOnly(const QString &path)
{
    QDir().mkpath(path);
    // The tmpfs is mounted read-only, with set-user-ID and device files barred and its size
    // capped.
    if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") ==
        0)
        return {};
    // errno is read at once, before later calls can overwrite it.
    const QString error = QString::fromLocal8Bit(std::strerror(errno));
    // Without a namespace of its own, a folder without write permission is
    // the next best thing, unless this runs as root, who writes anyway.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    // access with W_OK decides the outcome. If writing is still allowed, as it is for root, the
    // fallback has failed and the mount's error is reported.
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return {};
    return QStringLiteral("could not make a read-only folder (%1)").arg(error);
}

TEST_F(RealAutostartTest, AFolderThatCannotBeWrittenGivesTheReasonAndTheTrueState)
{
    // configHome maps the test's temporary folder to a config path that sits below something
    // blocking the writer. It returns an empty string to skip that case.
    const struct {
        const char *name;
        std::function<QString(const QString &base)> configHome;  // empty: skip
    } cases[] = {
        {"a file where the folder should be",
         [](const QString &base) {
             // An empty file named blocker makes blocker/config impossible to create as a folder.
             QFile blocker(base + QStringLiteral("/blocker"));
             blocker.open(QIODevice::WriteOnly);
             return base + QStringLiteral("/blocker/config");
         }},
        {"a read-only folder",
         [](const QString &base) {
             const QString readOnly = base + QStringLiteral("/read-only");
             const QString problem = mountReadOnly(readOnly);
             if (!problem.isEmpty()) {
                 // Prints a skip note in gtest's style and skips only this case, so the loop goes
                 // on.
                 std::cout << "[  SKIPPED ] " << problem.toStdString() << '\n';
                 return QString();
             }
             return readOnly + QStringLiteral("/config");
         }},
    };
    for (const auto &c : cases) {
        const QString config = c.configHome(home.dir.path());
        if (config.isEmpty())
            continue;
        // The environment is repointed before the room opens, and the layer built in SetUp is
        // reused.
        home.point(config);
        openGeneral(&layer->bridge());
        ASSERT_TRUE(settled()) << c.name;
        EXPECT_EQ(shown(), (Shown{false, true, kAvailable, QString()})) << c.name;

        flip();
        ASSERT_TRUE(test::spin_until([&] { return box()->isEnabled(); })) << c.name;
        const Shown after = shown();
        // After the refused Enable, the box shows the reported state, which is unchecked. The
        // failure names the autostart folder that could not be created.
        EXPECT_EQ(after.checked, false) << c.name;
        EXPECT_TRUE(after.failure.startsWith(QStringLiteral("Could not update startup setting: ")))
            << c.name << ": " << after.failure.toStdString();
        EXPECT_TRUE(after.failure.contains(QStringLiteral("could not create the folder ") + config +
                                           QStringLiteral("/autostart")))
            << c.name << ": " << after.failure.toStdString();
        EXPECT_FALSE(QFile::exists(config + QStringLiteral("/autostart/com.orvik.desktop.desktop"))) << c.name;
        screen.reset();
        controller.reset();
    }
    // Cleanup for the read-only case: the mount is detached, or if none was made, write permission
    // is given back so the temporary folder can be removed.
    if (::umount2(QFile::encodeName(home.dir.path() + QStringLiteral("/read-only")).constData(), MNT_DETACH) != 0)
        QFile::setPermissions(home.dir.path() + QStringLiteral("/read-only"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// ---- for people to look at -------------------------------------------------

TEST(AutostartToggleScreenshots, AvailableAndUnavailableInEnglishAndHebrew)
{
    // Renders the toggle alone, outside the settings screen, for each language and availability.
    // It saves one PNG per pass into the screenshot folder set at build time.
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    for (const char *language : {"en", "he"}) {
        for (const bool available : {true, false}) {
            test::FakeBridge scripted;
            // When unavailable, every action gets an error. When available, every action except
            // Disable reports on.
            scripted.onLaunchAtLogin([&](LaunchAtLogin action) -> bridge::LaunchAtLoginResult {
                if (!available)
                    return std::unexpected(QStringLiteral("no shell"));
                return action != LaunchAtLogin::Disable;
            });
            // Settings with the chosen interface language are stored before the controller is
            // built, so its texts and layout direction follow that language.
            MemoryStorage local, session;
            DesktopSettings settings = defaultSettings();
            settings.uiLanguage = QString::fromLatin1(language);
            saveSettings(local, settings);
            MainController controller(&scripted, local, session);
            QWidget window;
            window.setStyleSheet(viewStyleSheet());
            window.setLayoutDirection(controller.texts().layoutDirection());
            auto *column = new QVBoxLayout(&window);
            auto *toggle = new AutostartToggle(controller, &window);
            column->addWidget(toggle);
            column->addStretch();
            window.resize(380, 120);
            window.show();
            // Waits until the box is usable or the single Query has been sent, because the
            // unavailable toggle never becomes usable.
            ASSERT_TRUE(test::spin_until([&] {
                return toggle->findChild<QCheckBox *>()->isEnabled() || scripted.launchAtLoginCalls().size() == 1;
            }));
            // Lets pending events run once more before the size check and the grab.
            QCoreApplication::processEvents();
            // The toggle must fit the 380-pixel window in both languages.
            EXPECT_LE(window.minimumSizeHint().width(), 380);
            // For example, available English gives autostart-available-en.png.
            const QString name = QStringLiteral("autostart-%1-%2.png")
                                     .arg(available ? QStringLiteral("available") : QStringLiteral("unavailable"),
                                          QString::fromLatin1(language));
            EXPECT_TRUE(window.grab().save(dir.filePath(name)));
        }
    }
}

}  // namespace
