// The three update commands through the dispatcher, against a release server
// on loopback, archives signed by minisign and an install tree in a
// temporary folder.

#include "src/platform/fake/fake_clipboard.h"
#include "src/platform/x11/tree_installation.h"
#include "src/updates/release_manifest.h"
#include "src/updates/release_updater.h"
#include "src/updates/signed_release.h"
#include "src/updates/update_commands.h"
#include "src/wiring/native_layer.h"
#include "tests/src/updates/release_fixture.h"
#include "tests/support/bridge_helpers.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// Each fake app is a shell script that prints its version followed by its arguments. The restart
// probe tests read that output to tell which tree actually ran, for example "0.6.0 --from-tray".
const QByteArray kCurrentApp = "#!/bin/sh\necho \"0.5.1-beta $*\"\n";
const QByteArray kNewApp = "#!/bin/sh\necho \"0.6.0 $*\"\n";

// The updater appends to this log. SetUp deletes it, so the line counts in each test cover only
// that test's own checks.
QString update_log_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/com.orvik.desktop/updater.log");
}

// Holds one orvik:update-install-progress payload. total and percent stay as QJsonValue so the
// unannounced-size test can check that they are null rather than zero.
struct ProgressEvent {
    qint64 downloaded;
    QJsonValue total;
    QJsonValue percent;
};

// Each test starts with a fresh install tree at opt/orvik inside a temporary folder, a signing
// key, and an archive signed as release 0.6.0. The archive and a manifest offering 0.6.0 are
// served from the loopback server. A NativeLayer has the three update commands registered against
// that server, and its progress events are collected into events_.
class UpdateCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, nothing below has anywhere to write, so SetUp
        // stops here.
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.filePath(QStringLiteral("opt/orvik"));
        fresh_install_tree();
        key_ = test::make_signing_key(dir_.path(), QStringLiteral("release"));
        // The 200 KiB of noise keeps the packed archive large, so the chunked downloads in the
        // progress tests produce many events.
        archive_ = make_archive(
            QStringLiteral("new"),
            {{"bin/orvik", kNewApp}, {"share/orvik/new.txt", "new"}, {"share/orvik/sounds.bin", noise(200 * 1024)}});
        // The signature must be made before serve_manifest, because the manifest embeds
        // signature_.
        signature_ = sign(key_, archive_);
        serve_archive({});
        serve_manifest("0.6.0");
        QFile::remove(update_log_path());

        layer_ = std::make_unique<native::NativeLayer>(std::make_unique<platform::FakeClipboard>());
        // The listener is attached before any command runs, so no progress event is missed.
        layer_->bridge().listen(QStringLiteral("orvik:update-install-progress"), [this](const QJsonValue &payload) {
            const QJsonObject o = payload.toObject();
            events_.push_back({o.value(QLatin1StringView("downloaded")).toInteger(),
                               o.value(QLatin1StringView("total")), o.value(QLatin1StringView("percent"))});
        });
        // The fixture's default configuration is the loopback manifest URL plus the trusted key's
        // config value.
        use_config({QString::fromStdString(server_.url("/latest.json")), key_.config_value()});
    }

    void fresh_install_tree()
    {
        // The folder is removed first, so the tree holds exactly the three files written below and
        // nothing left from earlier.
        QDir(root_).removeRecursively();
        // The marker file is what lets updates go into this folder. The unmarked tools folder in
        // UpdatesGoOnlyIntoAFolderOfOrviksOwn is refused.
        test::write_tree(root_, {{"bin/orvik", kCurrentApp},
                                 {"share/orvik/old.txt", "old"},
                                 {platform::kInstallTreeMarker, "an install tree"}});
    }

    // Signed as release 0.6.0 served as orvik-0.6.0.tar.gz, unless told otherwise.
    static QByteArray
    sign(const test::SigningKey &key, const QString &archive,
         const QString &comment = native::release_trusted_comment(QStringLiteral("0.6.0"),
                                                                  QStringLiteral("orvik-0.6.0.tar.gz")))
    {
        // The default trusted comment names version 0.6.0 and file orvik-0.6.0.tar.gz, which is
        // what the updater demands. ArchivesThatFailTheirCheckAreNeverInstalled passes other
        // comments to see them rejected. The result is base64 because the manifest carries the
        // signature as text.
        return test::sign_file(key, archive, false, comment).toBase64();
    }

    // Incompressible, so that the archive arrives in many pieces.
    static QByteArray noise(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // The fixed seed gives the same bytes on every run. fillRange writes size/4 32-bit words,
        // so for 200 * 1024 bytes that is 51200 words, covering every byte. A size that is not a
        // multiple of 4 would leave the last bytes unset.
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        return bytes;
    }

    QString make_archive(const QString &name, const std::map<QString, QByteArray> &files)
    {
        // The files are written under build/<name>, then packed into <name>.tar.gz at the top of
        // the temporary folder.
        const QString tree = dir_.filePath(QStringLiteral("build/") + name);
        test::write_tree(tree, files);
        const QString archive = dir_.filePath(name + QStringLiteral(".tar.gz"));
        test::pack_tree(tree, archive);
        return archive;
    }

    void serve_archive(test::ServedFile file)
    {
        // The body is read from whatever archive_ names at call time. After archive_ changes, this
        // must be called again, or the old bytes stay served. The fields passed in, such as
        // announce_size and chunk, control how the file is sent.
        file.body = test::read_file(archive_).toStdString();
        server_.serve("/releases/orvik-0.6.0.tar.gz", std::move(file));
    }

    void serve_manifest(const char *version, int status = 200)
    {
        // The archive URL is relative. The installs that succeed show it being fetched from
        // /releases beside /latest.json.
        QJsonObject platforms{
            {native::manifest_platform_key(),
             QJsonObject{{"url", "releases/orvik-0.6.0.tar.gz"}, {"signature", QString::fromLatin1(signature_)}}}};
        QJsonObject manifest{{"version", version}, {"notes", "Faster"}, {"platforms", platforms}};
        // The status parameter lets a test serve a well-formed manifest with an error status, such
        // as 500.
        server_.serve("/latest.json", {QJsonDocument(manifest).toJson().toStdString(), status});
    }

    void use_config(native::UpdaterConfig config)
    {
        // root_ is copied into the layout here. A test that points root_ elsewhere must call
        // use_config again, as UpdatesGoOnlyIntoAFolderOfOrviksOwn does for each case.
        const platform::InstallLayout layout{root_, QStringLiteral("bin/orvik"), {}};
        native::UpdateServices services{
            .obtain_updater = [config, layout]() -> std::expected<std::unique_ptr<native::Updater>, QString> {
                // A new ReleaseUpdater is built on every request, claiming to be version
                // 0.5.1-beta. The error from create is passed through unchanged. The tests expect
                // the commands to report it after "updater unavailable: ".
                auto updater = native::ReleaseUpdater::create(
                    config, std::make_shared<platform::TreeInstallation>(layout), QStringLiteral("0.5.1-beta"));
                if (!updater)
                    return std::unexpected(updater.error());
                return std::unique_ptr<native::Updater>(std::move(*updater));
            },
            .restart = [this]() -> std::expected<void, QString> {
                // Counts restarts instead of restarting. It returns restart_result_, which holds
                // success unless a test stores an error in it.
                ++restarts_;
                return restart_result_;
            },
        };
        native::register_update_commands(layer_->dispatcher(), layer_->shell(), std::move(services));
    }

    bridge::Result invoke(const char *command)
    {
        // Blocks until the command's result arrives, so callers can compare it directly with a
        // JSON value or an unexpected error string.
        return test::invoke_and_wait(layer_->bridge(), QString::fromLatin1(command));
    }

    QString installed_app() const { return QString::fromLatin1(test::read_file(root_ + QStringLiteral("/bin/orvik"))); }

    QStringList leftovers() const
    {
        // Hidden entries are listed too, so a leftover staging folder or .orvik.previous beside
        // the tree shows up.
        return QDir(dir_.filePath(QStringLiteral("opt")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void expect_current_version_untouched() const
    {
        EXPECT_EQ(installed_app(), QString::fromLatin1(kCurrentApp));
        EXPECT_TRUE(QFile::exists(root_ + QStringLiteral("/share/orvik/old.txt")));
        EXPECT_EQ(leftovers(), QStringList{QStringLiteral("orvik")}) << "no staging folder is left behind";
    }

    // dir_ is declared first. It is therefore created before and destroyed after the server and
    // the layer, which point into it.
    QTemporaryDir dir_;
    QString root_;
    test::SigningKey key_;
    QString archive_;
    QByteArray signature_;
    test::ReleaseServer server_;
    std::unique_ptr<native::NativeLayer> layer_;
    std::vector<ProgressEvent> events_;
    int restarts_ = 0;
    // A default-constructed std::expected<void, QString> holds a value, so the fake restart
    // succeeds by default.
    std::expected<void, QString> restart_result_;
};

TEST_F(UpdateCommandsTest, WithoutEndpointOrKeyTheCheckSaysNoEndpointAndTheInstallFails)
{
    struct Case {
        native::UpdaterConfig config;
        const char *install_error;
    };
    // An empty endpoint and an empty key each count as "not configured". The check answers
    // no_endpoint as a plain value, while the install reports an error.
    const Case cases[] = {
        {{"", "key"}, "updater unavailable: updates are not configured: this build has no update endpoint"},
        {{"https://releases.example/latest.json", ""},
         "updater unavailable: updates are not configured: this build has no update pubkey"},
    };
    for (const auto &c : cases) {
        use_config(c.config);
        EXPECT_EQ(invoke("orvik_check_for_update"), QJsonValue("no_endpoint"));
        EXPECT_EQ(invoke("orvik_install_update"), std::unexpected(QString::fromLatin1(c.install_error)));
    }
    // no_endpoint is neither logged nor followed by a manifest request.
    EXPECT_FALSE(QFile::exists(update_log_path())) << "no_endpoint is not logged";
    EXPECT_EQ(server_.requests("/latest.json"), 0);
}

TEST_F(UpdateCommandsTest, AnUnusableConfigurationMakesTheUpdaterUnavailable)
{
    struct Case {
        native::UpdaterConfig config;
        const char *error;
    };
    // Unlike an empty configuration, a plain http endpoint or a key that does not parse makes both
    // commands fail with the same error.
    const Case cases[] = {
        {{"http://releases.example/latest.json", key_.config_value()},
         "updater unavailable: the update server address is not an HTTPS URL: http://releases.example/latest.json"},
        {{"https://releases.example/latest.json", "bm90IGEga2V5"},
         "updater unavailable: the update public key is not a minisign key: the key line is not base64: "
         "Invalid symbol 32, offset 3."},
    };
    for (const auto &c : cases) {
        use_config(c.config);
        EXPECT_EQ(invoke("orvik_check_for_update"), std::unexpected(QString::fromLatin1(c.error)));
        EXPECT_EQ(invoke("orvik_install_update"), std::unexpected(QString::fromLatin1(c.error)));
    }
}

TEST_F(UpdateCommandsTest, NothingNewerMeansNoUpdateAndNoDownload)
{
    // A version equal to the installed one, an older one, and a pre-release that sorts before
    // "beta" all count as not newer. Neither command downloads the archive for any of them.
    for (const char *offered : {"0.5.1-beta", "0.5.0", "0.5.1-alpha"}) {
        serve_manifest(offered);
        EXPECT_EQ(invoke("orvik_check_for_update"), QJsonValue("no_update")) << offered;
        EXPECT_EQ(invoke("orvik_install_update"), QJsonValue("no_update")) << offered;
    }
    EXPECT_EQ(server_.requests("/releases/orvik-0.6.0.tar.gz"), 0);
    const auto log = QString::fromUtf8(test::read_file(update_log_path())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three offered versions produce three check lines. Installs that find nothing newer add no
    // line.
    ASSERT_EQ(log.size(), 3) << "one line per check, none for installs";
    for (const QString &line : log)
        EXPECT_TRUE(line.endsWith(QLatin1StringView(" v0.5.1-beta manual/banner check: no_update")))
            << qPrintable(line);
    expect_current_version_untouched();
}

TEST_F(UpdateCommandsTest, ANewerVersionIsAvailableAndLogged)
{
    // A newer release is reported as "available:" plus its version. The check also appends it to
    // the log.
    EXPECT_EQ(invoke("orvik_check_for_update"), QJsonValue("available:0.6.0"));
    EXPECT_TRUE(test::read_file(update_log_path()).endsWith(" manual/banner check: available:0.6.0\n"));
    EXPECT_TRUE(events_.empty()) << "checks send no progress";
}

TEST_F(UpdateCommandsTest, AFailedCheckIsAnErrorForBothCommands)
{
    // The manifest body is valid, but the 500 status alone makes the check fail. The install then
    // fails with the same message.
    serve_manifest("0.6.0", 500);
    const QString error = QStringLiteral("update check failed: Release manifest request failed with status: 500");
    EXPECT_EQ(invoke("orvik_check_for_update"), std::unexpected(error));
    EXPECT_TRUE(test::read_file(update_log_path()).endsWith(" manual/banner check: ERROR " + error.toUtf8() + '\n'));
    EXPECT_EQ(invoke("orvik_install_update"), std::unexpected(error));
    expect_current_version_untouched();
}

TEST_F(UpdateCommandsTest, AnOversizedManifestIsNotBelieved)
{
    // The 2 MiB of notes push the manifest body past the 1 MiB limit. The check rejects it before
    // the version is ever considered.
    QJsonObject manifest{{"version", "0.6.0"}, {"notes", QString(2 * 1024 * 1024, QLatin1Char('x'))}};
    server_.serve("/latest.json", {QJsonDocument(manifest).toJson().toStdString()});
    const QString error =
        QStringLiteral("update check failed: Release manifest request failed: the manifest is larger than 1 MiB");
    EXPECT_EQ(invoke("orvik_check_for_update"), std::unexpected(error));
    EXPECT_EQ(invoke("orvik_install_update"), std::unexpected(error));
    expect_current_version_untouched();
}

TEST_F(UpdateCommandsTest, InstallingReplacesTheWholeTreeWithoutRestarting)
{
    EXPECT_EQ(invoke("orvik_install_update"), QJsonValue("installed:0.6.0"));
    EXPECT_EQ(installed_app(), QString::fromLatin1(kNewApp));
    EXPECT_TRUE(QFile::exists(root_ + QStringLiteral("/share/orvik/new.txt")));
    // old.txt is gone, so the tree was swapped as a whole rather than merged file by file.
    EXPECT_FALSE(QFile::exists(root_ + QStringLiteral("/share/orvik/old.txt"))) << "the whole tree was replaced";
    EXPECT_TRUE(QFileInfo(root_ + QLatin1Char('/') + QLatin1StringView(platform::kInstallTreeMarker)).isFile())
        << "the new tree is marked as Orvik's own, though the archive left the mark out";
    EXPECT_EQ(restarts_, 0) << "installing does not restart";
}

TEST_F(UpdateCommandsTest, TheReplacedVersionIsKeptUntilTheNewOneHasStarted)
{
    // After an install, the old tree stays as a hidden sibling named .orvik.previous with its
    // contents intact.
    ASSERT_EQ(invoke("orvik_install_update"), QJsonValue("installed:0.6.0"));
    const QString previous = dir_.filePath(QStringLiteral("opt/.orvik.previous"));
    EXPECT_EQ(leftovers(), (QStringList{QStringLiteral(".orvik.previous"), QStringLiteral("orvik")}));
    EXPECT_EQ(test::read_file(previous + QStringLiteral("/bin/orvik")), kCurrentApp);
    EXPECT_TRUE(QFile::exists(previous + QStringLiteral("/share/orvik/old.txt")));

    // A separate TreeInstallation over the same layout deletes the kept tree. Only orvik is left,
    // and it still holds the new app.
    platform::TreeInstallation({root_, QStringLiteral("bin/orvik"), {}}).release_previous_version();
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("orvik")});
    EXPECT_EQ(installed_app(), QString::fromLatin1(kNewApp));
}

TEST_F(UpdateCommandsTest, UpdatesGoOnlyIntoAFolderOfOrviksOwn)
{
    const QString refused = QStringLiteral("download/install of 0.6.0 failed: updates are installed only into a "
                                           "folder of Orvik's own, and %1 %2; unpack the release archive into a "
                                           "folder of its own, such as ~/.local/lib/orvik, to get updates");
    const QString home = dir_.filePath(QStringLiteral("home"));
    const QByteArray saved_home = qgetenv("HOME");
    // HOME is pointed inside the temporary folder, so ~/.local resolves there. The scope guard
    // restores it even when an assertion fails.
    qputenv("HOME", QFile::encodeName(home));
    const auto restore_home = qScopeGuard([&] { qputenv("HOME", saved_home); });

    // Orvik in ~/.local/bin: the folder that holds bin/ is everybody's, even
    // with a mark copied into it by mistake.
    const QString local = home + QStringLiteral("/.local");
    // A tools folder of the user's own, beside other programs, never marked.
    const QString tools = dir_.filePath(QStringLiteral("user/tools"));
    const struct {
        QString root;
        std::map<QString, QByteArray> files;
        QString why;
    } cases[] = {
        {local,
         {{"bin/orvik", kCurrentApp},
          {"share/keyrings/login.keyring", "secrets"},
          {"share/orvik-backend/orvik.sqlite", "history"},
          {platform::kInstallTreeMarker, "copied here by mistake"}},
         QStringLiteral("holds other programs' files")},
        {tools,
         {{"bin/orvik", kCurrentApp}, {"bin/other-tool", "#!/bin/sh\n"}, {"notes.txt", "mine"}},
         QStringLiteral("is not marked as one (it has no lib/orvik/install-tree)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        // Each case writes its own tree and becomes the root that use_config hands to the updater.
        test::write_tree(c.root, c.files);
        root_ = c.root;
        use_config({QString::fromStdString(server_.url("/latest.json")), key_.config_value()});
        // The refusal text names the folder and the reason. For example, the tools case reads "...
        // and <tools> is not marked as one (it has no lib/orvik/install-tree) ...".
        EXPECT_EQ(invoke("orvik_install_update"), std::unexpected(refused.arg(c.root, c.why)));
        for (const auto &[path, content] : c.files)
            EXPECT_EQ(test::read_file(c.root + QLatin1Char('/') + path), content) << path.toStdString();
        // The parent folder must still list only the root itself, so no staging folder was made
        // beside it.
        EXPECT_EQ(
            QDir(QFileInfo(c.root).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(c.root).fileName()})
            << "no staging folder was made beside it";
    }
    // Both refusals happen before any archive request.
    EXPECT_EQ(server_.requests("/releases/orvik-0.6.0.tar.gz"), 0) << "refused before downloading";
}

TEST_F(UpdateCommandsTest, ProgressOfAnAnnouncedSizeCountsUpInPercentSteps)
{
    // announce_size makes the total known in advance. Chunks of 4096 bytes make the archive arrive
    // in many pieces.
    serve_archive({.announce_size = true, .chunk = 4096});
    const qint64 size = QFileInfo(archive_).size();
    EXPECT_EQ(invoke("orvik_install_update"), QJsonValue("installed:0.6.0"));
    // The last progress events may arrive after the command's result. The test spins until one
    // reports the full size.
    ASSERT_TRUE(test::spin_until([&] { return !events_.empty() && events_.back().downloaded == size; }));
    EXPECT_GT(events_.size(), 5u) << "progress arrives while the archive streams in";
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const auto &e = events_[i];
        EXPECT_EQ(e.total, QJsonValue(size));
        // percent is downloaded * 100 / size with integer division. For example, 1500 of 3000
        // bytes gives 50, and 1499 gives 49.
        EXPECT_EQ(e.percent, QJsonValue(qint64(e.downloaded * 100 / size)));
        if (i > 0) {
            EXPECT_GT(e.downloaded, events_[i - 1].downloaded);
            // Two consecutive events never share a percent, so at most one event is sent per step.
            EXPECT_NE(e.percent, events_[i - 1].percent) << "one event per percent step";
        }
    }
    EXPECT_EQ(installed_app(), QString::fromLatin1(kNewApp));
}

TEST_F(UpdateCommandsTest, ProgressOfAnUnannouncedSizeCarriesNoTotalOrPercent)
{
    // Without an announced size, only the byte count can be reported.
    serve_archive({.announce_size = false, .chunk = 4096});
    const qint64 size = QFileInfo(archive_).size();
    EXPECT_EQ(invoke("orvik_install_update"), QJsonValue("installed:0.6.0"));
    ASSERT_TRUE(test::spin_until([&] { return !events_.empty() && events_.back().downloaded == size; }));
    EXPECT_GT(events_.size(), 5u) << "progress arrives while the archive streams in";
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const auto &e = events_[i];
        if (i > 0) {
            EXPECT_GT(e.downloaded, events_[i - 1].downloaded);
        }
        // total and percent are sent as JSON null rather than left out or set to zero.
        EXPECT_TRUE(e.total.isNull());
        EXPECT_TRUE(e.percent.isNull());
    }
    EXPECT_EQ(installed_app(), QString::fromLatin1(kNewApp));
}

TEST_F(UpdateCommandsTest, TheRestartCommandRestartsOnce)
{
    ASSERT_EQ(invoke("orvik_install_update"), QJsonValue("installed:0.6.0"));
    // A successful restart answers null. The fake counts exactly one call.
    EXPECT_EQ(invoke("orvik_restart_app"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(restarts_, 1);
}

TEST_F(UpdateCommandsTest, TheRealRestartReplacesItsProcessWithTheInstalledApp)
{
    ASSERT_EQ(invoke("orvik_install_update"), QJsonValue("installed:0.6.0"));
    QProcess probe;
    // The probe is given the install root and an argument. Its output shows the installed 0.6.0
    // script ran with --from-tray passed on.
    probe.start(QStringLiteral(ORVIK_RESTART_PROBE), {root_, QStringLiteral("--from-tray")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.readAllStandardOutput(), QByteArray("0.6.0 --from-tray\n"));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().constData();
}

TEST_F(UpdateCommandsTest, ANewVersionThatCannotStartGivesWayToThePreviousOne)
{
    // The new bin/orvik names an interpreter that does not exist, so it cannot start.
    archive_ = make_archive(QStringLiteral("broken"), {{"bin/orvik", "#!/nonexistent/interpreter\n"}});
    signature_ = sign(key_, archive_);
    serve_archive({});
    serve_manifest("0.6.0");
    ASSERT_EQ(invoke("orvik_install_update"), QJsonValue("installed:0.6.0"));
    QProcess probe;
    probe.start(QStringLiteral(ORVIK_RESTART_PROBE), {root_, QStringLiteral("--from-tray")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    // Because the new app cannot start, the probe ends up running the old 0.5.1-beta script. The
    // check below shows the previous tree is back in place at the root.
    EXPECT_EQ(probe.readAllStandardOutput(), QByteArray("0.5.1-beta --from-tray\n"))
        << probe.readAllStandardError().constData();
    EXPECT_EQ(installed_app(), QString::fromLatin1(kCurrentApp));
}

TEST_F(UpdateCommandsTest, ArchivesThatFailTheirCheckAreNeverInstalled)
{
    const QString other_archive = make_archive(QStringLiteral("other"), {{"bin/orvik", "#!/bin/sh\necho evil\n"}});
    const auto wrong_key = test::make_signing_key(dir_.path(), QStringLiteral("wrong"));
    // The key ids of the wrong key and the trusted key appear in the expected error text.
    const QString wrong_key_id = [&] {
        auto parsed = native::parse_minisign_public_key(wrong_key.public_key_text());
        return native::key_id_text(parsed->key_id);
    }();
    const QString trusted_id = native::key_id_text(native::parse_minisign_public_key(key_.public_key_text())->key_id);
    const QString no_app_archive = make_archive(QStringLiteral("noapp"), {{"share/orvik/new.txt", "new"}});

    // Builds a valid archive but signs it with the given trusted comment. Because the signature
    // changes, the archive and the manifest are both served again.
    const auto vouch_for = [&](const char *comment) {
        archive_ = make_archive(QStringLiteral("new"), {{"bin/orvik", kNewApp}});
        signature_ = sign(key_, archive_, QString::fromLatin1(comment));
        serve_archive({});
        serve_manifest("0.6.0");
    };
    const auto vouch_error = [](const char *comment) {
        return QStringLiteral("the signature does not vouch for this release: its trusted comment must name "
                              "version:0.6.0 and file:orvik-0.6.0.tar.gz, but reads \"%1\"")
            .arg(QString::fromLatin1(comment));
    };
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString error;
    };
    // The cases run in order and share the fixture's state. The first three rely on archive_ still
    // being the SetUp archive, with the 404 route replaced again by the case that calls
    // serve_archive. Reordering the cases changes what each one tests.
    const Case cases[] = {
        {"signature of another file",
         [&] {
             signature_ = sign(key_, other_archive);
             serve_manifest("0.6.0");
         },
         "the update is not signed by the trusted key: the signature does not match the file"},
        {"signed with another key",
         [&] {
             signature_ = sign(wrong_key, archive_);
             serve_manifest("0.6.0");
         },
         "the update is not signed by the trusted key: the signature was made with key " + wrong_key_id +
             ", not with the trusted key " + trusted_id},
        {"download refused", [&] { server_.serve("/releases/orvik-0.6.0.tar.gz", {.body = "gone", .status = 404}); },
         "Download request failed with status: 404"},
        {"signed archive without the app",
         [&] {
             archive_ = no_app_archive;
             signature_ = sign(key_, archive_);
             serve_archive({});
             serve_manifest("0.6.0");
         },
         "the update archive has no executable bin/orvik"},
        // A signature proves where an archive came from, not which release
        // it is: an old signed archive must not pass as a newer one.
        {"signed for an older release", [&] { vouch_for("version:0.4.0\tfile:orvik-0.6.0.tar.gz"); },
         vouch_error("version:0.4.0\tfile:orvik-0.6.0.tar.gz")},
        {"signed for another file", [&] { vouch_for("version:0.6.0 file:orvik-0.4.0.tar.gz"); },
         vouch_error("version:0.6.0 file:orvik-0.4.0.tar.gz")},
        {"naming two versions", [&] { vouch_for("version:0.6.0 version:0.4.0 file:orvik-0.6.0.tar.gz"); },
         vouch_error("version:0.6.0 version:0.4.0 file:orvik-0.6.0.tar.gz")},
        {"naming no release at all", [&] { vouch_for("timestamp:1700000000\tfile:new.tar.gz\thashed"); },
         vouch_error("timestamp:1700000000\tfile:new.tar.gz\thashed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Every failure comes back after "download/install of 0.6.0 failed: ", and the tree must
        // be unchanged afterwards.
        EXPECT_EQ(invoke("orvik_install_update"),
                  std::unexpected(QStringLiteral("download/install of 0.6.0 failed: ") + c.error));
        expect_current_version_untouched();
    }
}

TEST_F(UpdateCommandsTest, AFailedRestartIsReported)
{
    // The fake restart's error is passed on after "could not restart Orvik: ".
    restart_result_ =
        std::unexpected(QStringLiteral("could not start /opt/orvik/bin/orvik: No such file or directory"));
    EXPECT_EQ(invoke("orvik_restart_app"),
              std::unexpected(QStringLiteral(
                  "could not restart Orvik: could not start /opt/orvik/bin/orvik: No such file or directory")));
}

}  // namespace
