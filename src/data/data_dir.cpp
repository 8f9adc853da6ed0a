/*
 * Turns the application data directory lookup into plain error texts, picking the prefix from the
 * failure kind, and builds file paths inside that directory.
 */
#include "src/data/data_dir.h"

#include "src/lib/app_paths.h"

namespace orvik::native {

std::expected<QString, QString> data_dir()
{
    auto dir = resolve_app_data_dir();
    if (dir)
        return *dir;
    // Any failure kind other than Unavailable gets the creation prefix.
    const QString prefix = dir.error().kind == AppDataDirError::Kind::Unavailable
                               ? QStringLiteral("app data dir unavailable: ")
                               : QStringLiteral("could not create app data dir: ");
    return std::unexpected(prefix + dir.error().detail);
}

std::expected<QString, QString> data_path(const QString &name)
{
    auto dir = data_dir();
    if (!dir)
        return std::unexpected(dir.error());
    // The name is appended as given, without sanitizing.
    return *dir + QLatin1Char('/') + name;
}

}  // namespace orvik::native
