// An update cut short at each of its steps, as a crash or a power cut would
// cut it: a helper process installs into a real install tree and kills
// itself with SIGKILL at one step; then the next start's clean-up runs, as
// the app does when it comes up. Every time a whole version must be in
// place and runnable, the user's files beside the tree untouched, and
// nothing of the install left behind.

#include "src/platform/x11/tree_installation.h"
#include "tests/src/updates/release_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace orvik;

namespace {

using Tree = std::map<QString, QByteArray>;

const Tree kOldTree = {
    {"bin/orvik", "#!/bin/sh\necho 0.5.1\n"},
    {"lib/orvik/orvik-media.so", "codecs of 0.5.1"},
    {"share/orvik/old.txt", "only in 0.5.1"},
    {platform::kInstallTreeMarker, "an install tree"},
};
// The archive leaves the marker out; the install adds it.
const Tree kNewArchive = {
    {"bin/orvik", "#!/bin/sh\necho 0.6.0\n"},
    {"lib/orvik/orvik-media.so", "codecs of 0.6.0"},
    {"share/orvik/new.txt", "only in 0.6.0"},
};
const Tree kBrokenArchive = {
    {"bin/orvik", "#!/nonexistent/interpreter\n"},
    {"share/orvik/new.txt", "only in 0.6.0"},
};

Tree with_marker(Tree tree)
{
    tree.emplace(QString::fromLatin1(platform::kInstallTreeMarker),
                 "This folder is an Orvik install tree: each update replaces all of it.\n");
    return tree;
}

// Every file below `root`, with its content.
Tree read_tree(const QString &root)
{
    Tree tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.emplace(QDir(root).relativeFilePath(path), test::read_file(path));
    }
    return tree;
}

std::string describe(const Tree &tree)
{
    std::string text;
    for (const auto &[path, content] : tree)
        text += path.toStdString() + " ";
    return text;
}

class InterruptedInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        opt_ = dir_.filePath(QStringLiteral("opt"));
        root_ = opt_ + QStringLiteral("/orvik");
        new_archive_ = pack(QStringLiteral("new"), kNewArchive);
        broken_archive_ = pack(QStringLiteral("broken"), kBrokenArchive);
    }

    QString pack(const QString &name, const Tree &files)
    {
        const QString tree = dir_.filePath(QStringLiteral("build/") + name);
        test::write_tree(tree, files);
        const QString archive = dir_.filePath(name + QStringLiteral(".tar.gz"));
        test::pack_tree(tree, archive);
        return archive;
    }

    // 0.5.1 installed after an update from 0.5.0 that it has not yet let go
    // of, with the user's own files beside it.
    void install_old_version()
    {
        QDir(opt_).removeRecursively();
        test::write_tree(root_, kOldTree);
        test::write_tree(opt_ + QStringLiteral("/.orvik.previous"), {{"bin/orvik", "#!/bin/sh\necho 0.5.0\n"}});
        test::write_tree(opt_, user_files_);
    }

    QStringList beside_tree() const
    {
        return QDir(opt_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // What the installed bin/orvik prints, or why it could not run.
    QByteArray run_installed() const
    {
        QProcess app;
        app.start(root_ + QStringLiteral("/bin/orvik"), {});
        if (!app.waitForFinished(30000) || app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0)
            return "did not run: " + app.errorString().toUtf8() + app.readAllStandardError();
        return app.readAllStandardOutput();
    }

    void expect_whole_version(const char *version)
    {
        const Tree installed = read_tree(root_);
        if (version == QByteArrayView("0.5.1"))
            EXPECT_EQ(installed, kOldTree) << describe(installed);
        else
            EXPECT_EQ(installed, with_marker(kNewArchive)) << describe(installed);
        EXPECT_EQ(run_installed(), QByteArray(version) + '\n');
    }

    // An install another Orvik is doing right now (this process lives).
    const QString live_staging_ = QStringLiteral(".orvik.update-%1-Live01").arg(::getpid());
    const Tree user_files_ = {
        {"notes.txt", "the user's own notes beside the tree"},
        {"orvik-config/settings.json", R"({"mine":true})"},
        {live_staging_ + QStringLiteral("/update.tar.gz"), "half a download"},
    };

    QTemporaryDir dir_;
    QString opt_;
    QString root_;
    QString new_archive_;
    QString broken_archive_;
};

TEST_F(InterruptedInstall, EveryStepLeavesAWholeVersionAndTheNextStartCleansUp)
{
    struct Case {
        const char *stop_at;
        bool broken = false;  // the new version cannot start, so restarting rolls back
        const char *installed;
    } cases[] = {
        {"staged", false, "0.5.1"},        {"unpacked", false, "0.5.1"},   {"flushed", false, "0.5.1"},
        {"older-removed", false, "0.5.1"}, {"exchanged", false, "0.6.0"},  {"previous-kept", false, "0.6.0"},
        {"installed", false, "0.6.0"},     {"rolled-back", true, "0.5.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stop_at);
        install_old_version();

        QProcess installer;
        QStringList arguments{root_, c.broken ? broken_archive_ : new_archive_, QString::fromLatin1(c.stop_at)};
        if (c.broken)
            arguments << QStringLiteral("restart");
        installer.start(QStringLiteral(ORVIK_INSTALL_INTERRUPTER), arguments);
        ASSERT_TRUE(installer.waitForFinished(60000));
        const QByteArray said = installer.readAllStandardError();
        ASSERT_EQ(installer.exitStatus(), QProcess::CrashExit) << said.constData();
        ASSERT_EQ(said, QByteArray("stopped at ") + c.stop_at + '\n');

        // Right after the cut, before anything cleans up.
        expect_whole_version(c.installed);

        // The next start, whichever version it is.
        platform::TreeInstallation({root_, QStringLiteral("bin/orvik"), {}}).release_previous_version();

        expect_whole_version(c.installed);
        EXPECT_EQ(beside_tree(), (QStringList{live_staging_, QStringLiteral("notes.txt"), QStringLiteral("orvik"),
                                              QStringLiteral("orvik-config")}))
            << "nothing of the install is left beside the tree";
        Tree beside;
        for (const auto &[path, content] : user_files_)
            beside.emplace(path, test::read_file(opt_ + QLatin1Char('/') + path));
        EXPECT_EQ(beside, user_files_) << "the user's files and another install's download are untouched";
    }
}

}  // namespace
