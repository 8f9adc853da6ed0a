// The banner against the real update commands in process: a release server
// on loopback serving "latest.json" and a minisign-signed archive, installed
// into an install tree in a temporary folder.

#include "src/platform/fake/fake_clipboard.h"
#include "src/platform/x11/tree_installation.h"
#include "src/updates/release_manifest.h"
#include "src/updates/release_updater.h"
#include "src/updates/signed_release.h"
#include "src/updates/update_commands.h"
#include "src/wiring/native_layer.h"
#include "tests/src/updates/release_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "ui/features/updates/update_banner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace orvik;
using namespace orvik::ui;

namespace {

// Drives the update banner end to end against the real update commands. SetUp builds an install
// tree holding the current script, packs and signs a newer tree, and serves a manifest for it from
// a loopback release server. The native layer registers the update commands with an updater
// factory that installs into that tree and a restart hook that only counts. UpdateState and
// UpdateBanner sit on the layer's bridge. Each test picks how the archive is served with
// serveArchive, then runs checkAndExpectOffer and installAndWait, and inspects the banner, the
// installed binary and the progress texts gathered in shown_.
const QByteArray kCurrentApp = "#!/bin/sh\necho \"0.5.1 $*\"\n";
const QByteArray kNewApp = "#!/bin/sh\necho \"0.6.0 $*\"\n";
// Server path where serveArchive publishes the archive; the manifest names it as the relative url
// "releases/orvik-0.6.0.tar.gz" beside /latest.json.
const std::string kArchivePath = "/releases/orvik-0.6.0.tar.gz";

class UpdateReleaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below lives in the temporary folder, so a folder that could not be created
        // stops the test here.
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.filePath(QStringLiteral("opt/orvik"));
        test::write_tree(root_, {{"bin/orvik", kCurrentApp},
                                 {"share/orvik/old.txt", "old"},
                                 {platform::kInstallTreeMarker, "an install tree"}});
        key_ = test::make_signing_key(dir_.path(), QStringLiteral("release"));
        // Incompressible, so that the download arrives in many pieces.
        QByteArray sounds(256 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same bytes on every run; fillRange counts 32-bit words, so 262144
        // bytes / 4 = 65536 words fill the buffer exactly.
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(sounds.data()), sounds.size() / 4);
        const QString tree = dir_.filePath(QStringLiteral("build/new"));
        test::write_tree(tree, {{"bin/orvik", kNewApp}, {"share/orvik/sounds.bin", sounds}});
        archive_ = dir_.filePath(QStringLiteral("orvik-0.6.0.tar.gz"));
        test::pack_tree(tree, archive_);
        // The signature carries a trusted comment built from the same version and file name the
        // manifest announces, and is stored base64-encoded.
        const QByteArray signature = test::sign_file(key_, archive_, false,
                                                     native::release_trusted_comment(
                                                         QStringLiteral("0.6.0"), QStringLiteral("orvik-0.6.0.tar.gz")))
                                         .toBase64();
        // The archive is listed under this platform's key, so the updater running here finds its
        // own entry.
        const QJsonObject platforms{
            {native::manifest_platform_key(),
             QJsonObject{{"url", "releases/orvik-0.6.0.tar.gz"}, {"signature", QString::fromLatin1(signature)}}}};
        const QJsonObject manifest{{"version", "0.6.0"}, {"platforms", platforms}};
        // Only the manifest is served at this point; the archive route exists once a test calls
        // serveArchive.
        server_.serve("/latest.json", {QJsonDocument(manifest).toJson().toStdString()});

        layer_ = std::make_unique<native::NativeLayer>(std::make_unique<platform::FakeClipboard>());
        const native::UpdaterConfig config{QString::fromStdString(server_.url("/latest.json")), key_.config_value()};
        const platform::InstallLayout layout{root_, QStringLiteral("bin/orvik"), {}};
        native::UpdateServices services{
            .obtain_updater = [config, layout]() -> std::expected<std::unique_ptr<native::Updater>, QString> {
                auto updater = native::ReleaseUpdater::create(
                    config, std::make_shared<platform::TreeInstallation>(layout), QStringLiteral("0.5.1"));
                if (!updater)
                    return std::unexpected(updater.error());
                return std::unique_ptr<native::Updater>(std::move(*updater));
            },
            .restart = [this]() -> std::expected<void, QString> {
                // Restarting only counts, so a test sees the request while the process keeps
                // running.
                ++restarts_;
                return {};
            },
        };
        native::register_update_commands(layer_->dispatcher(), layer_->shell(), std::move(services));

        state_ = std::make_unique<UpdateState>(&layer_->bridge(), local_);
        banner_ = std::make_unique<UpdateBanner>(*state_, &layer_->bridge());
        banner_->resize(400, 140);
        connect();
    }

    void TearDown() override
    {
        // Banner, then state, then layer: each is built on the ones after it, so this order never
        // leaves a banner or state holding a destroyed bridge.
        banner_.reset();
        state_.reset();
        layer_.reset();
    }

    void connect()
    {
        // Records the bar's text on each phase change that is Installing with a percent, so shown_
        // holds the sequence the user saw.
        QObject::connect(banner_.get(), &UpdateBanner::phaseChanged, [this] {
            const InstallPhase phase = banner_->phase();
            if (phase.kind == InstallPhase::Kind::Installing && phase.percent)
                shown_.push_back(banner_->findChild<QProgressBar *>("updateProgress")->text());
        });
    }

    // Replaces the archive route with the given HTTP status. With 8 KiB chunks, the roughly 256
    // KiB archive arrives in about 32 pieces, which lets shown_ collect several percents.
    void serveArchive(int status)
    {
        test::ServedFile file;
        file.body = test::read_file(archive_).toStdString();
        file.status = status;
        file.chunk = 8 * 1024;
        server_.serve(kArchivePath, std::move(file));
    }

    // Offered by a manual check against the release server.
    void checkAndExpectOffer()
    {
        // A manual check; the 30-second spin waits for its answer over loopback.
        state_->checkNow();
        ASSERT_TRUE(test::spin_until([&] { return !state_->manualCheckRunning(); }, std::chrono::seconds(30)));
        ASSERT_EQ(state_->lastResult(), CheckResult::available("0.6.0"));
        // The banner has no parent here, so it is shown explicitly before its visibility and text
        // are checked.
        banner_->show();
        ASSERT_TRUE(banner_->isVisible());
        EXPECT_EQ(banner_->findChild<QLabel *>("updateMessage")->text(), "Orvik 0.6.0 is available.");
    }

    void installAndWait()
    {
        // Clicking Install enters Installing at once; the wait ends on any other phase, such as
        // Ready or Error.
        banner_->findChild<QPushButton *>("updateInstall")->click();
        EXPECT_EQ(banner_->phase().kind, InstallPhase::Kind::Installing);
        ASSERT_TRUE(test::spin_until([&] { return banner_->phase().kind != InstallPhase::Kind::Installing; },
                                     std::chrono::seconds(60)));
    }

    QString status() const { return banner_->findChild<QLabel *>("updateStatus")->text(); }
    QPushButton *button(const char *name) const { return banner_->findChild<QPushButton *>(name); }

    // Declared first so the temporary folder outlives the server and the layer, since members are
    // destroyed in reverse order.
    QTemporaryDir dir_;
    QString root_;
    QString archive_;
    test::SigningKey key_;
    test::ReleaseServer server_;
    std::unique_ptr<native::NativeLayer> layer_;
    ui::MemoryStorage local_;
    std::unique_ptr<UpdateState> state_;
    std::unique_ptr<UpdateBanner> banner_;
    // Progress bar texts in the order they were shown.
    std::vector<QString> shown_;
    int restarts_ = 0;
};

TEST_F(UpdateReleaseTest, ASignedReleaseIsOfferedInstalledWithProgressAndRestartedInto)
{
    serveArchive(200);
    checkAndExpectOffer();
    installAndWait();

    // The status text is printed if the phase is not Ready with version 0.6.0.
    EXPECT_EQ(banner_->phase(), (InstallPhase{InstallPhase::Kind::Ready, {}, "0.6.0", {}})) << status().toStdString();
    EXPECT_EQ(status(), "Installed ✓");
    EXPECT_TRUE(button("updateRestart")->isVisible());
    EXPECT_FALSE(button("updateInstall")->isVisible());
    EXPECT_EQ(test::read_file(root_ + "/bin/orvik"), kNewApp);

    // At least two texts show that the bar followed the download and did not jump once to the end.
    // Each text must be a percent no lower than the one before.
    ASSERT_GE(shown_.size(), 2u) << "the bar followed the download";
    EXPECT_EQ(shown_.back(), "100%");
    int previous = -1;
    for (const QString &text : shown_) {
        ASSERT_TRUE(text.endsWith('%')) << text.toStdString();
        const int percent = text.chopped(1).toInt();
        EXPECT_GE(percent, previous) << "never backwards";
        previous = percent;
    }

    // Restart goes only through the counting hook, so the phase stays Ready afterwards.
    button("updateRestart")->click();
    ASSERT_TRUE(test::spin_until([&] { return restarts_ == 1; }));
    EXPECT_EQ(banner_->phase().kind, InstallPhase::Kind::Ready);
}

TEST_F(UpdateReleaseTest, AFailedDownloadLeavesTheInstallAloneAndTheRetryInstalls)
{
    // A 503 makes the download fail. The error must name the status, and the binary must still be
    // the 0.5.1 script.
    serveArchive(503);
    checkAndExpectOffer();
    installAndWait();

    EXPECT_EQ(banner_->phase().kind, InstallPhase::Kind::Error);
    EXPECT_TRUE(status().startsWith("Update failed. Check your connection, then retry the install. "
                                    "download/install of 0.6.0 failed: "))
        << status().toStdString();
    EXPECT_TRUE(status().contains("503")) << status().toStdString();
    EXPECT_EQ(button("updateInstall")->text(), "Retry install");
    EXPECT_EQ(test::read_file(root_ + "/bin/orvik"), kCurrentApp);

    // The archive is served again with 200, and the same button, now "Retry install", completes
    // the install without a new check.
    serveArchive(200);
    installAndWait();
    EXPECT_EQ(status(), "Installed ✓");
    EXPECT_EQ(test::read_file(root_ + "/bin/orvik"), kNewApp);
}

}  // namespace
