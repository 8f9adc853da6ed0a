// Which backend addresses an upload may go to, and how they are cleaned.

#include "src/service/backend_url.h"

#include <gtest/gtest.h>

using namespace orvik::native;

TEST(BackendUrl, AcceptsHttpsAnywhereAndHttpOnlyOnThisMachine)
{
    for (const char *ok : {"https://api.example.com", "https://10.0.0.1:8443/base", "http://localhost",
                           "http://LOCALHOST:9000", "http://127.0.0.1:1/x", "HTTPS://Example.com"}) {
        EXPECT_TRUE(validate_backend_url(QString::fromLatin1(ok))) << ok;
    }
    for (const char *bad : {"http://127.0.0.2", "http://localhost.example.com", "http://[::1]", "file:///tmp",
                            "localhost:8000", "mailto:a@b.c"}) {
        EXPECT_FALSE(validate_backend_url(QString::fromLatin1(bad))) << bad;
    }
}

TEST(BackendUrl, CleaningTrimsBlanksAndTrailingSlashes)
{
    // Blanks at both ends go first, then every trailing slash.
    EXPECT_EQ(clean_backend_url(QStringLiteral(" \thttps://a.b/c/// \n")), QStringLiteral("https://a.b/c"));
}
