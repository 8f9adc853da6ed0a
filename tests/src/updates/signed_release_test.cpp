// What an update's signature must vouch for before the archive may replace
// the installed version.

#include "src/updates/signed_release.h"

#include <gtest/gtest.h>

using namespace orvik::native;

TEST(SignedRelease, TheTrustedCommentMustNameExactlyTheOfferedVersionAndFile)
{
    const QString version = QStringLiteral("0.6.0");
    const QString file = QStringLiteral("orvik-0.6.0-linux-x86_64.tar.gz");
    const struct {
        const char *comment;
        bool vouches;
    } cases[] = {
        {"version:0.6.0\tfile:orvik-0.6.0-linux-x86_64.tar.gz", true},
        {"timestamp:1700000000 version:0.6.0  file:orvik-0.6.0-linux-x86_64.tar.gz\thashed", true},
        {"version:0.4.0\tfile:orvik-0.6.0-linux-x86_64.tar.gz", false},
        {"version:0.6.0\tfile:orvik-0.4.0-linux-x86_64.tar.gz", false},
        {"version:0.6.0 version:0.4.0 file:orvik-0.6.0-linux-x86_64.tar.gz", false},
        {"version:0.6.0", false},
        {"file:orvik-0.6.0-linux-x86_64.tar.gz", false},
        {"timestamp:1700000000\tfile:orvik-0.6.0-linux-x86_64.tar.gz\thashed", false},
        {"version:0.6.0.1 file:orvik-0.6.0-linux-x86_64.tar.gz", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(check_signed_release(c.comment, version, file).has_value(), c.vouches) << c.comment;

    // The error quotes both tokens the check expected and the comment as it reads.
    EXPECT_EQ(check_signed_release("version:0.4.0 file:old.tar.gz", version, file).error(),
              QStringLiteral("the signature does not vouch for this release: its trusted comment must name "
                             "version:0.6.0 and file:orvik-0.6.0-linux-x86_64.tar.gz, but reads \"version:0.4.0 "
                             "file:old.tar.gz\""));
    // The comment release_trusted_comment builds must pass the check for the same version and
    // file.
    EXPECT_TRUE(check_signed_release(release_trusted_comment(version, file).toUtf8(), version, file));
}
