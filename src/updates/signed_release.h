#pragma once
// What a release's signature vouches for. The signature alone proves that the
// archive came from us, not which release it is: an old archive signed long
// ago would pass as any newer version. So the signed trusted comment must
// name both the version and the file it was signed for, as tab- or
// space-separated fields: "version:0.6.0 file:orvik-0.6.0-linux-x86_64.tar.gz"
// (other fields, such as minisign's own "timestamp:", may stand beside them).

#include <QByteArray>
#include <QString>

#include <expected>

namespace orvik::native {

// Fails unless `trusted_comment` names exactly `version` and `file_name`.
std::expected<void, QString> check_signed_release(const QByteArray &trusted_comment, const QString &version,
                                                  const QString &file_name);

// The trusted comment a release of `version` packed as `file_name` is signed with.
QString release_trusted_comment(const QString &version, const QString &file_name);

}  // namespace orvik::native
