#include "src/lib/app_paths.h"

#include "src/lib/app_identity.h"

#include <QDir>
#include <QStandardPaths>

namespace orvik::native {

std::expected<QString, QString> app_data_dir()
{
    // GenericDataLocation honours XDG_DATA_HOME and falls back to ~/.local/share.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::unexpected(QStringLiteral("no per-user data directory is available"));
    const QString dir = base + QLatin1Char('/') + QLatin1StringView(kBundleIdentifier);
    if (!QDir().mkpath(dir))
        return std::unexpected(QStringLiteral("could not create directory %1").arg(dir));
    return dir;
}

std::expected<QString, QString> app_data_path(const QString &name)
{
    auto dir = app_data_dir();
    if (!dir)
        return std::unexpected(dir.error());
    return *dir + QLatin1Char('/') + name;
}

}  // namespace orvik::native
