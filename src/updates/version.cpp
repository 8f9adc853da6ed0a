/*
 * Parses version text into Version values and orders them by semantic-versioning precedence.
 * parse_version checks the whole text against one anchored pattern, turns the three numeric
 * captures into 64-bit integers and splits the optional pre-release capture on dots. The build
 * part after "+" is matched but never captured, so it plays no part in ordering. operator<=>
 * compares major, minor and patch in turn, then the pre-release lists identifier by identifier
 * through compare_identifiers.
 */
#include "src/updates/version.h"

#include <QRegularExpression>

namespace orvik::native {
namespace {

bool is_numeric(const QString &identifier)
{
    for (QChar c : identifier) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Numeric identifiers compare as numbers and rank below alphanumeric ones.
std::strong_ordering compare_identifiers(const QString &a, const QString &b)
{
    const bool a_num = is_numeric(a);
    const bool b_num = is_numeric(b);
    if (a_num && b_num) {
        // The pattern forbids leading zeros in numeric identifiers, so "10" beats "9" on length
        // alone, and digit strings too long for any integer type still compare. Equal lengths fall
        // back to text order, where "12" < "19".
        if (a.size() != b.size())  // no leading zeros, so longer is larger
            return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (a_num != b_num)
        return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering operator<=>(const Version &a, const Version &b)
{
    if (auto c = a.major <=> b.major; c != 0)
        return c;
    if (auto c = a.minor <=> b.minor; c != 0)
        return c;
    if (auto c = a.patch <=> b.patch; c != 0)
        return c;
    // A release ranks above any of its pre-releases.
    if (a.prerelease.isEmpty() || b.prerelease.isEmpty())
        return a.prerelease.isEmpty() <=> b.prerelease.isEmpty();
    // Example: "1.0.0-alpha" against "1.0.0-alpha.1" share one equal identifier, so the size
    // comparison below makes the longer list the greater one.
    const qsizetype common = std::min(a.prerelease.size(), b.prerelease.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (auto c = compare_identifiers(a.prerelease[i], b.prerelease[i]); c != 0)
            return c;
    }
    return a.prerelease.size() <=> b.prerelease.size();
}

std::expected<Version, QString> parse_version(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^v?(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
        R"((?:-((?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*))*))?)"
        R"((?:\+[0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*)?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::unexpected(QStringLiteral("\"%1\" is not a version of the form MAJOR.MINOR.PATCH").arg(text));

    Version version;
    bool ok_major = false, ok_minor = false, ok_patch = false;
    version.major = match.capturedView(1).toULongLong(&ok_major);
    version.minor = match.capturedView(2).toULongLong(&ok_minor);
    version.patch = match.capturedView(3).toULongLong(&ok_patch);
    // toULongLong fails past 64 bits, so a major of 18446744073709551616 is refused here even
    // though the pattern accepted it.
    if (!ok_major || !ok_minor || !ok_patch)
        return std::unexpected(QStringLiteral("\"%1\" has a version number that is too large").arg(text));
    if (match.hasCaptured(4))
        version.prerelease = match.captured(4).split(QLatin1Char('.'));
    return version;
}

}  // namespace orvik::native
