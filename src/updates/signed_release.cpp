/*
 * Decides whether a verified trusted comment vouches for one particular release, and produces the
 * comment a release is signed with. The comment is split on runs of tabs and spaces. Fields
 * starting with "version:" or "file:" are collected and all others are ignored. The check passes
 * only when each list holds exactly the one expected field. release_trusted_comment writes the
 * tab-separated form, which the check accepts for the same version and file.
 */
#include "src/updates/signed_release.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvik::native {

std::expected<void, QString> check_signed_release(const QByteArray &trusted_comment, const QString &version,
                                                  const QString &file_name)
{
    static const QRegularExpression separators(QStringLiteral("[\\t ]+"));
    // Example: "timestamp:1 version:0.6.0\tfile:a.tar.gz" gives three fields. A repeated identical
    // "version:0.6.0" fails, because the list then holds two entries. The comparison is exact and
    // case-sensitive.
    const QStringList fields = QString::fromUtf8(trusted_comment).split(separators, Qt::SkipEmptyParts);
    const QString wanted_version = QStringLiteral("version:") + version;
    const QString wanted_file = QStringLiteral("file:") + file_name;
    QStringList versions, files;
    for (const QString &field : fields) {
        if (field.startsWith(QLatin1StringView("version:")))
            versions << field;
        else if (field.startsWith(QLatin1StringView("file:")))
            files << field;
    }
    // One of each, and the right one: a comment naming two versions vouches
    // for neither.
    if (versions == QStringList{wanted_version} && files == QStringList{wanted_file})
        return {};
    return std::unexpected(QStringLiteral("the signature does not vouch for this release: its trusted comment "
                                          "must name %1 and %2, but reads \"%3\"")
                               .arg(wanted_version, wanted_file, QString::fromUtf8(trusted_comment)));
}

QString release_trusted_comment(const QString &version, const QString &file_name)
{
    return QStringLiteral("version:%1\tfile:%2").arg(version, file_name);
}

}  // namespace orvik::native
