#pragma once
// The release server's manifest ("latest.json"): the version it offers and
// where this platform's signed archive lies.

#include <QByteArrayView>
#include <QString>

#include <expected>
#include <optional>

namespace orvik::native {

struct ReleaseDownload {
    QString url;        // the update archive
    QString signature;  // minisign signature of the archive, as the manifest carries it
};

struct Release {
    QString version;
    QString notes;
    QString pub_date;
    // This platform's entry under "platforms", else the top-level one; absent
    // when the manifest offers nothing this platform can install.
    std::optional<ReleaseDownload> download;
};

// The key of this platform under "platforms": "linux-x86_64", "linux-aarch64", ...
QString manifest_platform_key();

std::expected<Release, QString> parse_release_manifest(QByteArrayView json,
                                                       const QString &platform = manifest_platform_key());

}  // namespace orvik::native
