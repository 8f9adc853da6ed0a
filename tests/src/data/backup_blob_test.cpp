// The backup format's passphrase rule.

#include "src/data/backup_blob.h"

#include <gtest/gtest.h>

using namespace orvik::native;

namespace {

// The four keys would be eight UTF-16 units in a QString yet are refused, while eight keys pass.
// The minimum of eight is counted in code points, not in QString::size.
TEST(BackupBlob, APassphraseIsCountedInCodePointsAsTyped)
{
    const struct {
        const char *utf8;
        bool long_enough;
    } cases[] = {
        {"", false},
        {"1234567", false},
        {"12345678", true},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", false},          // 7 x é, 14 bytes
        {"\xf0\x9f\x94\x91\xf0\x9f\x94\x91\xf0\x9f\x94\x91\xf0\x9f\x94\x91", false},  // 4 keys, 8 UTF-16 units
        {"\xf0\x9f\x94\x91\xf0\x9f\x94\x91\xf0\x9f\x94\x91\xf0\x9f\x94\x91"
         "\xf0\x9f\x94\x91\xf0\x9f\x94\x91\xf0\x9f\x94\x91\xf0\x9f\x94\x91",
         true},
        {"       x", true},  // spaces count; nothing is trimmed
    };
    // On a failure the case's raw bytes are streamed after the check, to show which row broke.
    for (const auto &c : cases)
        EXPECT_EQ(passphrase_long_enough(QString::fromUtf8(c.utf8)), c.long_enough) << c.utf8;
}

}  // namespace
