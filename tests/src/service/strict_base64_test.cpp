// The strict base64 decoder the upload's audio goes through.

#include "src/service/strict_base64.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace orvik::native;

TEST(StrictBase64, RoundTripsAnyBytes)
{
    // Sizes 0 to 4 cover every length modulo 3, and with it each padding form. 1000 and 65537
    // cover longer input, and 65537 leaves a remainder of 2.
    for (int size : {0, 1, 2, 3, 4, 1000, 65537}) {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        // Qt's encoder produces canonical, padded base64, so anything it writes must decode to the
        // same bytes.
        auto decoded = decode_base64_strict(bytes.toBase64());
        ASSERT_TRUE(decoded) << size;
        EXPECT_EQ(*decoded, bytes);
    }
}

// The symbol number is the byte's value and the offset is its zero-based index. For example, the
// space at index 4 of "QUJD RA==" gives "symbol 32, offset 4". A final symbol that is valid but
// carries leftover bits gets its own "last symbol" text.
TEST(StrictBase64, DescribesTheFault)
{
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
    // Each case must fail, and must fail with exactly its own description.
    for (const auto &f : faults) {
        auto decoded = decode_base64_strict(f.text);
        ASSERT_FALSE(decoded) << f.text;
        EXPECT_EQ(decoded.error(), QString::fromLatin1(f.description)) << f.text;
    }
}
