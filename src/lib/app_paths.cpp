/*
 * Locates the per-user data directory, creates it when needed and limits it to its owner;
 * resolve_app_data_dir does this on every call, app_data_dir flattens its typed error into one
 * message, and app_data_path appends a file name to the result.
 */
#include "src/lib/app_paths.h"

#include "src/lib/app_identity.h"

#include <QFile>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace orvik::native {

std::expected<QString, AppDataDirError> resolve_app_data_dir()
{
    // GenericDataLocation honours XDG_DATA_HOME and falls back to ~/.local/share.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::unexpected(
            AppDataDirError{AppDataDirError::Kind::Unavailable, QStringLiteral("no per-user data directory is known")});
    const QString dir = base + QLatin1Char('/') + QLatin1StringView(kBundleIdentifier);
    // encodeName gives the file-name bytes Qt itself would use, so std::filesystem creates the
    // same directory.
    const std::filesystem::path path(QFile::encodeName(dir).toStdString());
    std::error_code ec;
    // Succeeds when the directory already exists, and reports through ec instead of throwing.
    std::filesystem::create_directories(path, ec);
    // The folder holds the user's dictations, profile and settings: only its
    // owner may list or open what is inside, whatever the umask.
    if (!ec)
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     ec);
    // ec holds either the creation or the permission failure; both are reported as NotCreated with
    // the path.
    if (ec) {
        return std::unexpected(AppDataDirError{AppDataDirError::Kind::NotCreated,
                                               dir + QStringLiteral(": ") + QString::fromLocal8Bit(ec.message())});
    }
    return dir;
}

std::expected<QString, QString> app_data_dir()
{
    auto dir = resolve_app_data_dir();
    if (!dir) {
        if (dir.error().kind == AppDataDirError::Kind::NotCreated)
            return std::unexpected(QStringLiteral("could not create directory ") + dir.error().detail);
        return std::unexpected(dir.error().detail);
    }
    return *dir;
}

std::expected<QString, QString> app_data_path(const QString &name)
{
    auto dir = app_data_dir();
    if (!dir)
        return std::unexpected(dir.error());
    return *dir + QLatin1Char('/') + name;
}

}  // namespace orvik::native
