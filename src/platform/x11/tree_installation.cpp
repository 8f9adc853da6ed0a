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
    TreeStaging(QString dir, InstallLayout layout) : dir_(std::move(dir)), layout_(std::move(layout)) {}
    ~TreeStaging() override { QDir(dir_).removeRecursively(); }

    QString archive_path() const override { return dir_ + QStringLiteral("/update.tar.gz"); }

    std::expected<void, QString> install() override
    {
        const QString unpacked = dir_ + QStringLiteral("/tree");
        if (!QDir().mkdir(unpacked))
            return std::unexpected(QStringLiteral("could not create %1").arg(unpacked));
        if (auto extracted = extract_tar_gz(archive_path(), unpacked); !extracted)
            return extracted;

        const QString tree = tree_in(unpacked);
        const QFileInfo app(tree + QLatin1Char('/') + layout_.app_path);
        if (!app.isFile() || !app.isExecutable())
            return std::unexpected(QStringLiteral("the update archive has no executable %1").arg(layout_.app_path));

        // The new tree takes over the current one's access rights.
        struct stat current {};
        if (::stat(QFile::encodeName(layout_.root).constData(), &current) == 0)
            ::chmod(QFile::encodeName(tree).constData(), current.st_mode & 07777);
        return exchange(tree, layout_.root, dir_ + QStringLiteral("/previous"));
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

    QString dir_;
    InstallLayout layout_;
};

}  // namespace

TreeInstallation::TreeInstallation(InstallLayout layout) : layout_(std::move(layout)) {}

std::expected<std::unique_ptr<UpdateStaging>, QString> TreeInstallation::begin_update()
{
    const QFileInfo root(layout_.root);
    if (!root.isDir())
        return std::unexpected(QStringLiteral("the installation folder %1 does not exist").arg(layout_.root));
    remove_abandoned_staging(layout_.root);

    // Beside the tree, so that the final rename stays on one file system; the
    // canonical path keeps unpacking from passing through links.
    const QString parent = root.canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    QByteArray pattern = QFile::encodeName(parent + QLatin1Char('/') + staging_prefix(root) +
                                           QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return std::unexpected(
            QStringLiteral("could not prepare the update beside %1: %2").arg(layout_.root, system_error(errno)));
    return std::make_unique<TreeStaging>(QFile::decodeName(pattern), layout_);
}

std::expected<void, QString> TreeInstallation::restart()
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
