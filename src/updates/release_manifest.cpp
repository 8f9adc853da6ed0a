/*
 * Turns the release server's JSON manifest into a Release and works out which key under
 * "platforms" names this machine. parse_release_manifest requires a JSON object with a string
 * "version", and copies "notes" and "pub_date" as given, which become empty strings when they are
 * absent or not strings. The download comes from this platform's entry first and from the
 * top-level "url" and "signature" otherwise. download_entry applies the same test in both places:
 * it yields an entry only when both fields are non-empty strings.
 */
#include "src/updates/release_manifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace orvik::native {
namespace {

std::optional<ReleaseDownload> download_entry(const QJsonObject &object)
{
    const QJsonValue url = object.value(QLatin1StringView("url"));
    const QJsonValue signature = object.value(QLatin1StringView("signature"));
    if (!url.isString() || url.toString().isEmpty() || !signature.isString() || signature.toString().isEmpty())
        return std::nullopt;
    return ReleaseDownload{url.toString(), signature.toString()};
}

}  // namespace

QString manifest_platform_key()
{
    QString arch = QSysInfo::currentCpuArchitecture();
    // Qt's architecture names are mapped to the ones manifest keys use; on an arm64 Linux machine
    // this yields "linux-aarch64", and names not listed pass through unchanged.
    if (arch == QLatin1StringView("arm64"))
        arch = QStringLiteral("aarch64");
    else if (arch == QLatin1StringView("i386"))
        arch = QStringLiteral("i686");
    else if (arch == QLatin1StringView("arm"))
        arch = QStringLiteral("armv7");
    return QSysInfo::kernelType() + QLatin1Char('-') + arch;
}

std::expected<Release, QString> parse_release_manifest(QByteArrayView json, const QString &platform)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (document.isNull())
        return std::unexpected(QStringLiteral("the release manifest is not valid JSON: ") + error.errorString());
    if (!document.isObject())
        return std::unexpected(QStringLiteral("the release manifest is not a JSON object"));
    const QJsonObject root = document.object();

    const QJsonValue version = root.value(QLatin1StringView("version"));
    if (!version.isString())
        return std::unexpected(QStringLiteral("the release manifest has no \"version\""));

    Release manifest;
    manifest.version = version.toString();
    manifest.notes = root.value(QLatin1StringView("notes")).toString();
    manifest.pub_date = root.value(QLatin1StringView("pub_date")).toString();
    const QJsonObject platforms = root.value(QLatin1StringView("platforms")).toObject();
    // A missing platform entry becomes an empty object, so download_entry yields nothing and the
    // top-level fields are tried instead.
    manifest.download = download_entry(platforms.value(platform).toObject());
    if (!manifest.download)
        manifest.download = download_entry(root);
    return manifest;
}

}  // namespace orvik::native
