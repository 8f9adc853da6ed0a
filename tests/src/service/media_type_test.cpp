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
