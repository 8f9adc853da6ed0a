// Reading the release manifest the update server publishes.

#include "src/updates/release_manifest.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// With platform key "linux-test" the matching platform entry wins over the top level; without a
// matching entry the top-level url is used. When neither gives a usable download, whether because
// nothing matches at all or because the matching entry lacks a signature, the release has no
// download.
TEST(ReleaseManifest, PrefersThisPlatformsEntryOverTheTopLevelOne)
{
    struct Case {
        const char *json;
        const char *url;  // nullptr: no download for this platform
    };
    const Case cases[] = {
        {R"({"version":"0.6.0","url":"top","signature":"s0",
             "platforms":{"linux-test":{"url":"mine","signature":"s1"},"darwin-aarch64":{"url":"other","signature":"s2"}}})",
         "mine"},
        {R"({"version":"0.6.0","url":"top","signature":"s0","platforms":{"darwin-aarch64":{"url":"other","signature":"s2"}}})",
         "top"},
        {R"({"version":"0.6.0","url":"top","signature":"s0"})", "top"},
        {R"({"version":"0.6.0","platforms":{"darwin-aarch64":{"url":"other","signature":"s2"}}})", nullptr},
        {R"({"version":"0.6.0","platforms":{"linux-test":{"url":"mine"}}})", nullptr},
    };
    for (const auto &c : cases) {
        auto release = native::parse_release_manifest(c.json, QStringLiteral("linux-test"));
        ASSERT_TRUE(release) << c.json;
        EXPECT_EQ(release->version, QStringLiteral("0.6.0"));
        if (c.url) {
            // value_or with an empty download keeps a missing download from being dereferenced, so
            // it fails the comparison instead.
            EXPECT_EQ(release->download.value_or(native::ReleaseDownload{}).url, QString::fromLatin1(c.url)) << c.json;
        } else {
            EXPECT_FALSE(release->download) << c.json;
        }
    }
}

TEST(ReleaseManifest, ReadsNotesAndDateAndIgnoresUnknownMembers)
{
    auto release = native::parse_release_manifest(
        R"({"version":"0.6.0","notes":"Faster","pub_date":"2024-05-01T10:00:00Z","url":"u","signature":"s","extra":[1]})",
        QStringLiteral("linux-test"));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->notes, QStringLiteral("Faster"));
    EXPECT_EQ(release->pub_date, QStringLiteral("2024-05-01T10:00:00Z"));
}

TEST(ReleaseManifest, RefusesManifestsWithoutAVersion)
{
    // Empty text, text that is not JSON, a JSON array, an object without "version" and a numeric
    // version are all refused.
    for (const char *bad : {"", "not json", "[1,2]", R"({"url":"u","signature":"s"})", R"({"version":6})"})
        EXPECT_FALSE(native::parse_release_manifest(bad, QStringLiteral("linux-test"))) << bad;
}

TEST(ReleaseManifest, NamesThisPlatformByKernelAndArchitecture)
{
    // Only the "linux-" prefix is checked; the architecture part may be anything.
    EXPECT_TRUE(native::manifest_platform_key().startsWith(QLatin1StringView("linux-")));
}

}  // namespace
