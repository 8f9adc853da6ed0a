#include "src/platform/x11/tree_installation.h"

#include "src/platform/x11/tar_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvik::platform {
namespace {

QString system_error(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString staging_prefix(const QFileInfo &root)
{
    return QLatin1Char('.') + root.fileName() + QStringLiteral(".update-");
}

// Where the version an update replaced waits until the new one has started.
QString previous_path(const QString &root)
{
    const QFileInfo info(root);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".previous");
}

// Folders that other programs' files share: a tree there can never be
// replaced as a whole, whatever it holds.
bool is_shared_prefix(const QString &canonical)
{
    const QString home = QDir::homePath();
    for (const QString &shared :
         {QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/usr/local"), QStringLiteral("/opt"),
          QStringLiteral("/home"), home, home + QStringLiteral("/.local")}) {
        if (canonical == QDir::cleanPath(shared))
            return true;
    }
    return false;
}

// An update replaces the whole tree, so it may go only into a folder that
// holds nothing but Orvik: one whose release archive marked it as such.
std::expected<void, QString> check_own_tree(const QString &root)
{
    const QFileInfo marker(root + QLatin1Char('/') + QLatin1StringView(kInstallTreeMarker));
    const QString canonical = QFileInfo(root).canonicalFilePath();
    if (is_shared_prefix(canonical))
        return std::unexpected(QStringLiteral("updates are installed only into a folder of Orvik's own, and %1 "
                                              "holds other programs' files; unpack the release archive into a "
                                              "folder of its own, such as ~/.local/lib/orvik, to get updates")
                                   .arg(root));
    if (!marker.isFile() || marker.isSymLink())
        return std::unexpected(QStringLiteral("updates are installed only into a folder of Orvik's own, and %1 is "
                                              "not marked as one (it has no %2); unpack the release archive into a "
                                              "folder of its own, such as ~/.local/lib/orvik, to get updates")
                                   .arg(root, QLatin1StringView(kInstallTreeMarker)));
    return {};
}

std::expected<void, QString> ensure_marker(const QString &tree)
{
    const QString path = tree + QLatin1Char('/') + QLatin1StringView(kInstallTreeMarker);
    if (QFileInfo(path).isFile())
        return {};
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile marker(path);
    if (!marker.open(QIODevice::WriteOnly) ||
        marker.write("This folder is an Orvik install tree: each update replaces all of it.\n") < 0)
        return std::unexpected(QStringLiteral("could not mark the new version's folder: ") + marker.errorString());
    return {};
}

// Everything unpacked is on disk before the tree is put in place: a power
// cut right after the exchange must not leave a tree of empty files.
std::expected<void, QString> flush_to_disk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(QStringLiteral("could not open %1: %2").arg(path, system_error(errno)));
    const int synced = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        return std::unexpected(QStringLiteral("could not write the new version to disk: ") + system_error(error));
    return {};
}

void sync_folder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Puts `replacement` where `root` is in one step, so that the tree never goes
// missing; the previous tree ends up at `replacement`'s path. File systems
// that cannot exchange get two renames, undone if the second fails.
std::expected<void, QString> exchange(const QString &replacement, const QString &root, const QString &spare)
{
    const QByteArray from = QFile::encodeName(replacement);
    const QByteArray to = QFile::encodeName(root);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return {};
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return std::unexpected(QStringLiteral("could not put the new version in place: ") + system_error(error));

    const QByteArray aside = QFile::encodeName(spare);
    if (::rename(to.constData(), aside.constData()) != 0)
        return std::unexpected(QStringLiteral("could not move the current version aside: ") + system_error(errno));
    if (::rename(from.constData(), to.constData()) != 0) {
        const int failed = errno;
        ::rename(aside.constData(), to.constData());
        return std::unexpected(QStringLiteral("could not put the new version in place: ") + system_error(failed));
    }
    return {};
}

class TreeStaging final : public UpdateStaging {
public:
    TreeStaging(QString dir, InstallLayout layout, std::function<void(InstallStep)> passed)
        : dir_(std::move(dir)), layout_(std::move(layout)), passed_(std::move(passed))
    {
    }
    ~TreeStaging() override { QDir(dir_).removeRecursively(); }

    QString archive_path() const override { return dir_ + QStringLiteral("/update.tar.gz"); }

    std::expected<void, QString> install() override
    {
        const QString unpacked = dir_ + QStringLiteral("/tree");
        if (!QDir().mkdir(unpacked))
            return std::unexpected(QStringLiteral("could not create %1").arg(unpacked));
        if (auto extracted = extract_tar_gz(archive_path(), unpacked); !extracted)
            return extracted;
        pass(InstallStep::Unpacked);

        const QString tree = tree_in(unpacked);
        const QFileInfo app(tree + QLatin1Char('/') + layout_.app_path);
        if (!app.isFile() || !app.isExecutable())
            return std::unexpected(QStringLiteral("the update archive has no executable %1").arg(layout_.app_path));
        if (auto marked = ensure_marker(tree); !marked)
            return marked;

        // The new tree takes over the current one's access rights.
        struct stat current {};
        if (::stat(QFile::encodeName(layout_.root).constData(), &current) == 0)
            ::chmod(QFile::encodeName(tree).constData(), current.st_mode & 07777);
        if (auto flushed = flush_to_disk(tree); !flushed)
            return flushed;
        pass(InstallStep::Flushed);

        // Only one version is kept to fall back on: the one running now.
        const QString previous = previous_path(layout_.root);
        QDir(previous).removeRecursively();
        pass(InstallStep::OlderRemoved);
        const QString spare = dir_ + QStringLiteral("/previous");
        if (auto exchanged = exchange(tree, layout_.root, spare); !exchanged)
            return exchanged;
        sync_folder(QFileInfo(layout_.root).absolutePath());
        pass(InstallStep::Exchanged);
        // The replaced tree now lies where the new one was unpacked (or at
        // `spare` where the file system cannot exchange). Keeping it is worth
        // a try, not a failure: the new version is in place either way.
        const QString replaced = QFileInfo::exists(spare) ? spare : tree;
        ::rename(QFile::encodeName(replaced).constData(), QFile::encodeName(previous).constData());
        pass(InstallStep::PreviousKept);
        return {};
    }

private:
    // Archives hold the tree's contents, or the tree inside one top folder.
    QString tree_in(const QString &unpacked) const
    {
        if (QFileInfo::exists(unpacked + QLatin1Char('/') + layout_.app_path))
            return unpacked;
        const QFileInfoList entries =
            QDir(unpacked).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (entries.size() == 1 && entries[0].isDir() && !entries[0].isSymLink())
            return entries[0].absoluteFilePath();
        return unpacked;
    }

    void pass(InstallStep step) const
    {
        if (passed_)
            passed_(step);
    }

    QString dir_;
    InstallLayout layout_;
    std::function<void(InstallStep)> passed_;
};

}  // namespace

TreeInstallation::TreeInstallation(InstallLayout layout, std::function<void(InstallStep)> passed)
    : layout_(std::move(layout)), passed_(std::move(passed))
{
}

std::expected<std::unique_ptr<UpdateStaging>, QString> TreeInstallation::begin_update()
{
    const QFileInfo root(layout_.root);
    if (!root.isDir())
        return std::unexpected(QStringLiteral("the installation folder %1 does not exist").arg(layout_.root));
    if (auto owned = check_own_tree(layout_.root); !owned)
        return std::unexpected(owned.error());
    remove_abandoned_staging(layout_.root);

    // Beside the tree, so that the final rename stays on one file system; the
    // canonical path keeps unpacking from passing through links.
    const QString parent = root.canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    QByteArray pattern = QFile::encodeName(parent + QLatin1Char('/') + staging_prefix(root) +
                                           QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return std::unexpected(
            QStringLiteral("could not prepare the update beside %1: %2").arg(layout_.root, system_error(errno)));
    auto staging = std::make_unique<TreeStaging>(QFile::decodeName(pattern), layout_, passed_);
    if (passed_)
        passed_(InstallStep::Staged);
    return staging;
}

// Replaces this process with the installed app; returns only on failure.
std::expected<void, QString> TreeInstallation::exec_installed_app() const
{
    const QByteArray program = QFile::encodeName(layout_.app_executable());
    std::vector<QByteArray> storage{program};
    for (const QString &argument : layout_.app_arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (auto &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    ::execv(program.constData(), argv.data());
    return std::unexpected(QStringLiteral("could not start %1: %2").arg(layout_.app_executable(), system_error(errno)));
}

std::expected<void, QString> TreeInstallation::restart()
{
    auto started = exec_installed_app();
    const QString previous = previous_path(layout_.root);
    if (!QFileInfo(previous + QLatin1Char('/') + layout_.app_path).isExecutable())
        return started;
    // The new version cannot even be started: put back the one it replaced.
    const QString failed = previous + QStringLiteral(".failed");
    QDir(failed).removeRecursively();
    if (auto back = exchange(previous, layout_.root, failed); !back)
        return std::unexpected(started.error() + QStringLiteral("; the previous version could not be put back: ") +
                               back.error());
    if (passed_)
        passed_(InstallStep::RolledBack);
    auto restored = exec_installed_app();
    return std::unexpected(started.error() + QStringLiteral("; after putting the previous version back, ") +
                           restored.error());
}

void TreeInstallation::release_previous_version()
{
    // An install cut short (a crash, a power cut) leaves its staging folder
    // behind, and from the exchange on that folder holds a whole replaced
    // version; it goes now rather than at the next update, which may never
    // come. Only beside a tree of Orvik's own, where installs make them.
    if (check_own_tree(layout_.root))
        remove_abandoned_staging(layout_.root);
    const QString previous = previous_path(layout_.root);
    if (QFileInfo::exists(previous))
        QDir(previous).removeRecursively();
}

void remove_abandoned_staging(const QString &root)
{
    const QFileInfo info(root);
    static const QRegularExpression owner(QStringLiteral(R"(\.update-(\d+)-[^-]+$)"));
    const QString prefix = staging_prefix(info);
    const QFileInfoList entries =
        info.absoluteDir().entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const auto match = owner.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        const pid_t pid = static_cast<pid_t>(match.captured(1).toLongLong());
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

std::expected<std::shared_ptr<AppInstallation>, QString> running_installation()
{
    const auto &layout = install_layout();
    if (!layout)
        return std::unexpected(layout.error());
    return std::make_shared<TreeInstallation>(*layout);
}

}  // namespace orvik::platform
