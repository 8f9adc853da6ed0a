// The media type an upload declares, checked against the HTTP grammar.

#include "src/service/media_type.h"

#include <gtest/gtest.h>

using namespace orvik::native;

TEST(MediaType, FollowsTheHttpGrammar)
{
    for (const char *ok : {"audio/webm", "audio/webm;codecs=opus", "audio/ogg; codecs=\"opus\"", "audio/x-wav",
                           "application/vnd.a+b; q=1; charset=utf-8"}) {
        EXPECT_TRUE(validate_media_type(QString::fromLatin1(ok))) << ok;
    }
    for (const char *bad : {"", "audio", "audio/", "/webm", "audio/webm codecs", "audio/webm; =x",
                            "audio/webm; a=", "audio/webm; a=\"open", "aud io/webm", "audio/we:bm"}) {
        EXPECT_FALSE(validate_media_type(QString::fromLatin1(bad))) << bad;
    }
}

TEST(MediaType, RefusesControlCharactersInQuotedValuesEscapedOrNot)
{
    // The tab is the one control character a quoted value may hold; DEL is
    // none of the visible characters an escape may name.
    EXPECT_TRUE(validate_media_type(QStringLiteral("audio/webm; a=\"x\ty\\\t\"")));
    for (const QString &bad : {QStringLiteral("audio/webm; a=\"\x7f\""), QStringLiteral("audio/webm; a=\"\\\x7f\""),
                               QStringLiteral("audio/webm; a=\"\\\x01\""), QStringLiteral("audio/webm; a=\"\\\n\""),
                               QStringLiteral("audi/web; a=\"\\\"\\\x7fq\\\u00e1io\"")}) {
        const auto valid = validate_media_type(bad);
        ASSERT_FALSE(valid) << bad.toStdString();
        EXPECT_TRUE(valid.error().startsWith(QLatin1StringView("control character in quoted value")))
            << bad.toStdString();
    }
}
