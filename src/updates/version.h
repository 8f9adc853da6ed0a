#pragma once
// Release versions: MAJOR.MINOR.PATCH with optional pre-release and build
// parts, ordered the semantic-versioning way (0.5.1-beta < 0.5.1 < 0.6.0).

#include <QString>
#include <QStringList>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <expected>

namespace orvik::native {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    QStringList prerelease;  // dot-separated identifiers; empty for a release

    friend std::strong_ordering operator<=>(const Version &a, const Version &b);
    friend bool operator==(const Version &a, const Version &b) { return (a <=> b) == 0; }
};

// Accepts an optional leading "v"; build metadata ("+...") is ignored.
std::expected<Version, QString> parse_version(QStringView text);

}  // namespace orvik::native
