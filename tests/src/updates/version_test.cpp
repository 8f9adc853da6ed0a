// Release versions and their order.

#include "src/updates/version.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik;
using native::parse_version;

namespace {

// Every pair must parse, and the two must compare strictly in both directions. The pairs cover a
// pre-release below its release, numeric fields compared as numbers, and the ordering rules for
// pre-release identifiers.
TEST(Version, OrdersReleasesAndPreReleases)
{
    struct Case {
        const char *lower;
        const char *higher;
    };
    const Case cases[] = {
        {"0.5.1-beta", "0.5.1"},           {"0.5.1", "0.6.0"},
        {"0.5.1-beta", "0.6.0"},           {"0.9.9", "0.10.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1"},  {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        {"1.0.0-beta.2", "1.0.0-beta.11"}, {"1.0.0-beta", "1.0.0-rc.1"},
        {"1.0.0-rc.1", "1.0.0"},           {"1.99.99", "2.0.0-alpha"},
    };
    for (const auto &c : cases) {
        auto lower = parse_version(QString::fromLatin1(c.lower));
        auto higher = parse_version(QString::fromLatin1(c.higher));
        // Stops on a parse failure before the optionals are dereferenced.
        ASSERT_TRUE(lower && higher) << c.lower << " / " << c.higher;
        EXPECT_LT(*lower, *higher) << c.lower << " < " << c.higher;
        EXPECT_GT(*higher, *lower) << c.higher << " > " << c.lower;
    }
}

TEST(Version, IgnoresALeadingVAndBuildMetadata)
{
    // A leading v and build metadata after + must not change the parsed value.
    for (const char *same : {"v0.6.0", "0.6.0+build.7", "v0.6.0+20240101"})
        EXPECT_EQ(parse_version(QString::fromLatin1(same)), parse_version(QStringLiteral("0.6.0"))) << same;
}

TEST(Version, RefusesTextsThatAreNotVersions)
{
    // Each text breaks one rule: empty, non-numeric, wrong field count, leading zeros, an empty
    // pre-release or identifier, or a field beyond 64-bit range.
    for (const char *bad :
         {"", "latest", "0.6", "0.6.0.1", "01.2.3", "1.2.3-", "1.2.3-beta..1", "1.2.3-01", "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_version(QString::fromLatin1(bad))) << bad;
}

}  // namespace
