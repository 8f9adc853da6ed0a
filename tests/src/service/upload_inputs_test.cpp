// The pieces of the upload that decide what is accepted, tested directly.

#include "src/service/backend_url.h"
#include "src/service/media_type.h"
#include "src/service/strict_base64.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace orvik::native;

TEST(BackendUrl, AcceptsHttpsAnywhereAndHttpOnlyOnThisMachine)
{
    // These rows show that a port, a path, an IP literal and an upper-case scheme or host all pass
    // when the rest of the rule holds.
    for (const char *ok : {"https://api.example.com", "https://10.0.0.1:8443/base", "http://localhost",
                           "http://LOCALHOST:9000", "http://127.0.0.1:1/x", "HTTPS://Example.com"}) {
        EXPECT_TRUE(validate_backend_url(QString::fromLatin1(ok))) << ok;
    }
    // Refused here: text without a scheme, schemes other than http and https, and http to any host
    // that is not one of the two allowed names, even one that merely starts with localhost.
    for (const char *bad : {"http://127.0.0.2", "http://localhost.example.com", "http://[::1]", "file:///tmp",
                            "localhost:8000", "mailto:a@b.c"}) {
        EXPECT_FALSE(validate_backend_url(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_EQ(clean_backend_url(QStringLiteral(" \thttps://a.b/c/// \n")), QStringLiteral("https://a.b/c"));
}

TEST(StrictBase64, RoundTripsAnyBytesAndDescribesTheFault)
{
    // Sizes 0 to 4 cover every remainder modulo 3, so the encoding ends with no padding, one '='
    // or two. 1000 and 65537 add longer inputs.
    for (int size : {0, 1, 2, 3, 4, 1000, 65537}) {
        QByteArray bytes(size, Qt::Uninitialized);
        // fillRange writes size / 4 random 32-bit words. For 65537 that is 16384 words, or the
        // first 65536 bytes.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        auto decoded = decode_base64_strict(bytes.toBase64());
        ASSERT_TRUE(decoded) << size;
        EXPECT_EQ(*decoded, bytes);
    }
    // Each row pairs a malformed input with the exact message expected, which names the offending
    // byte value and its zero-based offset. The cases cover whitespace, characters outside the
    // alphabet, data after padding, a length that is not a multiple of four, too much padding, and
    // a last symbol before padding that is refused although it is in the alphabet. The 0xff row is
    // split into two literals so the hex escape cannot absorb the following 'D'.
    const struct {
        const char *text;
        const char *description;
    } faults[] = {
        {"QUJD RA==", "Invalid symbol 32, offset 4."},
        {"QUJD-A==", "Invalid symbol 45, offset 4."},
        {"QQ=A", "Invalid symbol 65, offset 3."},
        {"QUJDRA", "Invalid input length."},
        {"QUJDR===", "Invalid padding."},
        {"QR==", "Invalid last symbol 82, offset 1."},
        {"QUJ=", "Invalid last symbol 74, offset 2."},
        {"QQ==QUJD", "Invalid symbol 81, offset 4."},
        {"QU\xff"
         "D",
         "Invalid symbol 255, offset 2."},
        {"A===", "Invalid padding."},
    };
    // ASSERT_FALSE stops the row before decoded.error() is read, so error() is only ever called on
    // a failed result.
    for (const auto &f : faults) {
        auto decoded = decode_base64_strict(f.text);
        ASSERT_FALSE(decoded) << f.text;
        EXPECT_EQ(decoded.error(), QString::fromLatin1(f.description)) << f.text;
    }
}

TEST(MediaType, FollowsTheHttpGrammar)
{
    // Accepted forms include parameters after ';' with or without a following space, quoted
    // parameter values, several parameters, and tokens containing '-', '.' and '+'.
    for (const char *ok : {"audio/webm", "audio/webm;codecs=opus", "audio/ogg; codecs=\"opus\"", "audio/x-wav",
                           "application/vnd.a+b; q=1; charset=utf-8"}) {
        EXPECT_TRUE(validate_media_type(QString::fromLatin1(ok))) << ok;
    }
    // Refused forms include empty text, a missing type or subtype, a parameter without ';', an
    // empty parameter name or value, an unterminated quoted value, and a space or ':' inside a
    // token.
    for (const char *bad : {"", "audio", "audio/", "/webm", "audio/webm codecs", "audio/webm; =x",
                            "audio/webm; a=", "audio/webm; a=\"open", "aud io/webm", "audio/we:bm"}) {
        EXPECT_FALSE(validate_media_type(QString::fromLatin1(bad))) << bad;
    }
}
