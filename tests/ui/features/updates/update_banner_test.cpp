// The update banner with a scripted native layer: what it offers, the
// install with its progress, the restart, failures, dismissal, and an
// install still running when the banner goes away.

#include "held_bridge.h"
#include "tests/support/bridge_helpers.h"
#include "tests/ui/support/manual_timers.h"
#include "ui/core/base/build_config.h"
#include "ui/features/updates/update_banner.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::HeldBridge;

namespace {

// The install command's name and its progress event's name, as the banner uses them on the bridge.
const QString kInstall = QStringLiteral("orvik_install_update");
const QString kProgress = QStringLiteral("orvik:update-install-progress");
// Every failure status is this sentence followed by the detail, so tests compare the prefix plus
// the expected detail.
const QString kFailedPrefix = QStringLiteral("Update failed. Check your connection, then retry the install. ");

// Takes the place of the browser for the pages the banner opens.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Routes http and https links opened through QDesktopServices to the open slot, so no browser
    // starts. The slot is found by its name, "open".
    UrlCatcher()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Removes both handlers, so that no link opened later reaches a destroyed object.
    ~UrlCatcher() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    // Records each link in the order it was opened.
    void open(const QUrl &url) { opened << url; }
};

// Members are destroyed in reverse order, so banner goes before state, and state before the
// bridge, storage and timers it was given.
struct UpdateBannerTest : ::testing::Test {
    HeldBridge bridge;
    orvik::test::ManualTimers timers;
    MemoryStorage local;
    // The clock is the manual timers' time, so anything in state that depends on time moves only
    // when the test advances it.
    UpdateState state{&bridge, local, timers.factory(), [this] { return timers.now(); }};
    std::unique_ptr<UpdateBanner> banner;

    // A banner offering `version`, installing through `installBridge`.
    void offer(const QString &version, orvik::bridge::Bridge *installBridge)
    {
        // state.start() runs before the banner exists, and the availability event is sent after
        // the banner is shown, so the banner learns of the offer from that event.
        state.start();
        banner = std::make_unique<UpdateBanner>(state, installBridge);
        banner->resize(380, 140);
        banner->show();
        bridge.send(QStringLiteral("orvik:update-available"), version);
    }
    // The usual case installs through the same held bridge that carries the events.
    void offer(const QString &version) { offer(version, &bridge); }

    template <typename T = QWidget> T *part(const char *name) const
    {
        return banner->findChild<T *>(QString::fromLatin1(name));
    }
    // Empty while the status label is hidden, so checks can tell "no status" from a visible text.
    QString status() const
    {
        return part<QLabel>("updateStatus")->isVisible() ? part<QLabel>("updateStatus")->text() : "";
    }
    // The button's text while shown, else empty.
    QString button(const char *name) const
    {
        // Returns the visible button's text, or empty when the button is hidden.
        auto *b = part<QPushButton>(name);
        return b->isVisible() ? b->text() : QString();
    }
    // The install answer can arrive through the event loop, so the helper waits until the phase
    // has left Installing.
    void installAndWait()
    {
        part<QPushButton>("updateInstall")->click();
        ASSERT_TRUE(orvik::test::spin_until([&] { return banner->phase().kind != InstallPhase::Kind::Installing; }));
    }
};

TEST_F(UpdateBannerTest, OffersTheVersionWithItsTagLinksAndDismissButton)
{
    offer("1.2.0");
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(part<QLabel>("updateMessage")->text(), "Orvik 1.2.0 is available.");
    EXPECT_EQ(part<QLabel>("updateVersionTag")->text(), "v1.2.0");
    EXPECT_EQ(button("updateInstall"), "Install update");
    EXPECT_EQ(button("updateRestart"), "");
    EXPECT_FALSE(part("updateProgress")->isVisible());
    auto *dismiss = part<QPushButton>("updateDismiss");
    EXPECT_EQ(dismiss->text(), "×");
    EXPECT_EQ(dismiss->accessibleName(), "Dismiss update notification for this version");

    // Declared here, so the handlers are in place only for the two link buttons and removed at the
    // end of the test.
    UrlCatcher browser;
    part<QPushButton>("updateReleaseNotes")->click();
    part<QPushButton>("updateViewRelease")->click();
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened[0], QUrl(changelogUrl()));
    EXPECT_EQ(browser.opened[1], QUrl(releasePageUrl("1.2.0")));
    EXPECT_TRUE(browser.opened[1].toString().contains("1.2.0")) << browser.opened[1].toString().toStdString();
    EXPECT_TRUE(browser.opened[1].isValid());

    // Dismissing hides the banner and stores "1" under a key that contains the version, so the
    // choice covers only 1.2.0.
    dismiss->click();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(local.getItem("orvik_update_dismissed_1.2.0"), "1");
}

TEST_F(UpdateBannerTest, ProgressShowsWholePercentagesThenReadyOffersTheRestart)
{
    // Holding the install keeps the phase at Installing until answerHeld, so progress events can
    // be checked in between.
    bridge.hold(kInstall);
    offer("1.2.0");
    part<QPushButton>("updateInstall")->click();
    EXPECT_EQ(banner->phase().kind, InstallPhase::Kind::Installing);
    auto *bar = part<QProgressBar>("updateProgress");
    EXPECT_TRUE(bar->isVisible());
    // A maximum of 0 makes the bar indeterminate until the first percentage arrives.
    EXPECT_EQ(bar->maximum(), 0) << "indeterminate until a percentage arrives";
    EXPECT_EQ(status(), "Downloading…");
    EXPECT_EQ(bar->accessibleName(), "Downloading update");
    EXPECT_EQ(button("updateInstall"), "") << "no second install while one runs";

    const struct {
        QJsonValue percent;
        const char *shown;
    } events[] = {{12.4, "12%"}, {12.6, "13%"}, {140, "100%"}};
    // Each event must show a whole percent on the bar and in its spoken name, and hide the status
    // text; 140 is shown as 100%.
    for (const auto &e : events) {
        bridge.send(kProgress, QJsonObject{{"downloaded", 1}, {"total", 2}, {"percent", e.percent}});
        EXPECT_EQ(bar->text(), e.shown);
        EXPECT_EQ(bar->accessibleName(), e.shown);
        EXPECT_EQ(status(), "");
    }
    // A null percent takes the bar back to unknown, and the "Downloading…" status returns.
    bridge.send(kProgress, QJsonObject{{"downloaded", 1}, {"total", QJsonValue()}, {"percent", QJsonValue()}});
    EXPECT_EQ(banner->phase().percent, std::nullopt);
    EXPECT_EQ(status(), "Downloading…");

    // answerHeld calls the stored reply directly, so the banner is already Ready on the next line
    // without waiting.
    bridge.answerHeld(0, QJsonValue("installed:1.2.0"));
    EXPECT_EQ(banner->phase().kind, InstallPhase::Kind::Ready);
    EXPECT_EQ(status(), "Installed ✓");
    EXPECT_EQ(button("updateRestart"), "Restart now");
    EXPECT_EQ(button("updateInstall"), "");
    EXPECT_FALSE(bar->isVisible());
    // The progress listener is removed once the install has answered.
    EXPECT_EQ(bridge.listenerCount(kProgress), 0) << "the subscription ends with the install";

    // A failed restart is reported like a failed install, with the same prefix, and offers "Retry
    // install"; restart is called exactly once.
    bridge.fail("orvik_restart_app", "could not restart: the new binary is missing");
    part<QPushButton>("updateRestart")->click();
    ASSERT_TRUE(orvik::test::spin_until([&] { return banner->phase().kind == InstallPhase::Kind::Error; }));
    EXPECT_EQ(bridge.commandNames().count("orvik_restart_app"), 1);
    EXPECT_EQ(status(), kFailedPrefix + "could not restart: the new binary is missing");
    EXPECT_EQ(button("updateInstall"), "Retry install");
}

// The first install fails with a 300-character tail; the retry answers "no_update", which ends
// without offering any further button.
TEST_F(UpdateBannerTest, AFailedInstallOffersARetryWhichCanFindNothingToInstall)
{
    const QString longError = "download/install of 1.2.0 failed: " + QString(300, u'x');
    bridge.fail(kInstall, longError);
    offer("1.2.0");
    installAndWait();
    // The detail shown after the prefix is cut to its first 200 characters.
    EXPECT_EQ(status(), kFailedPrefix + longError.left(200));
    EXPECT_EQ(button("updateInstall"), "Retry install");
    EXPECT_EQ(button("updateRestart"), "");

    bridge.answer(kInstall, "no_update");
    installAndWait();
    EXPECT_EQ(status(), "Already up to date ✓");
    EXPECT_EQ(button("updateInstall"), "");
    EXPECT_EQ(button("updateRestart"), "");
    // Two install commands: the failed one and the retry.
    EXPECT_EQ(bridge.commandNames().count(kInstall), 2);
    EXPECT_EQ(bridge.listenerCount(kProgress), 0);
}

// Without an install bridge the failure is reported at once, with no wait and no command sent.
TEST_F(UpdateBannerTest, OutsideTheApplicationShellInstallFailsWithoutACall)
{
    offer("1.2.0", nullptr);
    part<QPushButton>("updateInstall")->click();
    EXPECT_EQ(status(), kFailedPrefix + "updater unavailable in this environment");
    EXPECT_EQ(button("updateInstall"), "Retry install");
    EXPECT_FALSE(bridge.commandNames().contains(kInstall));
}

// The install is held open while the banner is destroyed. Later progress and the late answer must
// neither crash nor change the stored offer.
TEST_F(UpdateBannerTest, AnInstallOutlivingItsBannerChangesNothingAndReleasesTheProgress)
{
    bridge.hold(kInstall);
    offer("1.2.0");
    part<QPushButton>("updateInstall")->click();
    bridge.send(kProgress, QJsonObject{{"percent", 40}});
    ASSERT_EQ(bridge.listenerCount(kProgress), 1);
    banner.reset();
    // Destroying the banner alone must remove its progress listener.
    EXPECT_EQ(bridge.listenerCount(kProgress), 0);
    bridge.send(kProgress, QJsonObject{{"percent", 60}});
    bridge.answerHeld(0, QJsonValue("installed:1.2.0"));  // a late answer, nobody to tell
    // Runs anything queued by the late answer before state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(state.bannerVersion(), "1.2.0") << "the offer itself stays";
}

// In Hebrew, the version and the failure detail are wrapped by i18n::isolated so they keep their
// own direction, and the status no longer begins with the English prefix.
TEST_F(UpdateBannerTest, HebrewKeepsTheVersionAndTheDetailInTheirOwnDirection)
{
    offer("1.2.0", nullptr);
    banner->setTranslator(i18n::Translator(QStringLiteral("he")));
    EXPECT_TRUE(part<QLabel>("updateMessage")->text().contains(i18n::isolated("1.2.0")));
    part<QPushButton>("updateInstall")->click();
    EXPECT_TRUE(status().contains(i18n::isolated("updater unavailable in this environment")));
    EXPECT_FALSE(status().startsWith("Update failed"));
}

}  // namespace

#include "update_banner_test.moc"
