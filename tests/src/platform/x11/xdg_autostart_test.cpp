// Launch at login through the XDG autostart entry, in a private
// configuration folder.

#include "src/platform/x11/xdg_autostart.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// Each test gets a fresh temporary folder as XDG_CONFIG_HOME, so where the entry lives and whether
// it exists depend only on that test's own steps.
class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid());
        // The value from before is kept so that TearDown can put it back for later tests.
        previous_ = qgetenv("XDG_CONFIG_HOME");
        // encodeName gives the path in the local file-name encoding the environment holds.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous_); }

    // Built here independently of XdgAutostart::entry_path, so the first test can check that both
    // agree.
    QString entry_path() const { return config_.path() + QStringLiteral("/autostart/com.orvik.desktop.desktop"); }
    QByteArray entry() const
    {
        QFile file(entry_path());
        // A missing or unreadable entry gives a marker text that can never equal kEntry, so the
        // comparison fails with a readable message.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir config_;
    QByteArray previous_;
    // This program path is the one that kEntry expects, quoted, on its Exec line.
    platform::XdgAutostart autostart_{QStringLiteral("/opt/orvik/bin/orvik")};
};

// Byte for byte what enable must write: these keys in this order, the program quoted and autostart
// switched on explicitly.
const QByteArray kEntry = "[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Orvik\n"
                          "Comment=Voice typing\n"
                          "Exec=\"/opt/orvik/bin/orvik\"\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n";

TEST_F(AutostartTest, TheEntryLivesInTheConfigurationFolderAndIsNotThereAtFirst)
{
    EXPECT_EQ(platform::XdgAutostart::entry_path(), entry_path()) << "XDG_CONFIG_HOME is honoured";
    EXPECT_EQ(autostart_.is_enabled(), false);
}

TEST_F(AutostartTest, EnablingWritesTheEntry)
{
    ASSERT_TRUE(autostart_.enable());
    EXPECT_EQ(entry(), kEntry);
    EXPECT_EQ(autostart_.is_enabled(), true);
}

// A second enable must succeed and leave exactly the same entry, not a doubled or altered one.
TEST_F(AutostartTest, EnablingTwiceIsFine)
{
    ASSERT_TRUE(autostart_.enable());
    ASSERT_TRUE(autostart_.enable());
    EXPECT_EQ(entry(), kEntry);
    EXPECT_EQ(autostart_.is_enabled(), true);
}

TEST_F(AutostartTest, DisablingRemovesTheEntry)
{
    ASSERT_TRUE(autostart_.enable());
    ASSERT_TRUE(autostart_.disable());
    EXPECT_FALSE(QFile::exists(entry_path()));
    EXPECT_EQ(autostart_.is_enabled(), false);
}

TEST_F(AutostartTest, DisablingWhatIsNotEnabledSucceeds)
{
    EXPECT_TRUE(autostart_.disable());
    EXPECT_FALSE(QFile::exists(entry_path()));
}

TEST_F(AutostartTest, AnEntrySwitchedOffByTheSessionIsNotEnabled)
{
    struct Case {
        const char *entry;
        bool enabled;
    };
    // Hidden=true or X-GNOME-Autostart-enabled=false switches the entry off, but only keys in the
    // [Desktop Entry] group count: Hidden=true under a [Desktop Action x] group leaves it enabled.
    const Case cases[] = {
        {"[Desktop Entry]\nExec=orvik\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=orvik\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=orvik\nHidden=false\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nExec=orvik\n[Desktop Action x]\nHidden=true\n", true},
    };
    // The folder is made here because these entries are written directly, without enable.
    QDir().mkpath(config_.path() + QStringLiteral("/autostart"));
    for (const auto &c : cases) {
        // Opening WriteOnly truncates, so each case replaces the previous entry in the same file.
        QFile entry(entry_path());
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(c.entry);
        entry.close();
        EXPECT_EQ(autostart_.is_enabled(), c.enabled) << c.entry;
    }
}

TEST_F(AutostartTest, QuotesTheProgramAsDesktopEntriesRequire)
{
    struct Case {
        const char *program;
        const char *exec;
    };
    // The program is wrapped in double quotes and % is doubled. A backslash goes before each of ",
    // $, ` and \, and is doubled again as the string-level escape, so `"` ends up as `\\"` and `\`
    // as `\\\\`.
    const Case cases[] = {
        {"/opt/orvik/bin/orvik", R"("/opt/orvik/bin/orvik")"},
        {"/home/ann/My Apps/orvik", R"("/home/ann/My Apps/orvik")"},
        {"/opt/100%/orvik", R"("/opt/100%%/orvik")"},
        {R"(/opt/a"b$c`d\e/orvik)", R"("/opt/a\\"b\\$c\\`d\\\\e/orvik")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::desktop_exec_value(QString::fromUtf8(c.program)), QString::fromUtf8(c.exec)) << c.program;
}

TEST_F(AutostartTest, AFileWhereTheAutostartFolderBelongsFailsTheEnabling)
{
    // A plain file where the autostart folder belongs makes the folder impossible to create, and
    // enable must report that exact error with the folder's path.
    QFile blocker(config_.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(autostart_.enable(),
              std::unexpected(QStringLiteral("could not create the folder %1/autostart").arg(config_.path())));
}

TEST_F(AutostartTest, WithoutTheProgramsLocationNothingIsEnabled)
{
    // An empty program path stands for a program whose location is not known.
    platform::XdgAutostart unknown{QString()};
    EXPECT_EQ(unknown.enable(), std::unexpected(QStringLiteral("the location of the Orvik program is unknown")));
}

}  // namespace
