#pragma once

#include <QString>

#include <expected>

namespace orvik::platform {

// Unpacks a gzip-compressed tar archive into the existing folder `target`,
// streaming it from disk, keeping file modes. Entries that would land
// outside `target` (absolute paths, "..", writes through links) are refused.
std::expected<void, QString> extract_tar_gz(const QString &archive_path, const QString &target);

}  // namespace orvik::platform
