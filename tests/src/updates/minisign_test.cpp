// Signature checks against keys and signatures made by the minisign tool.

#include "src/updates/minisign.h"
#include "tests/src/updates/release_fixture.h"
#include "tests/support/qt_printers.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// Two fresh key pairs made by the minisign tool and one file to sign, all in a temporary directory
// that SetUp checks first.
class MinisignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        key_ = test::make_signing_key(dir_.path(), QStringLiteral("release"));
        other_key_ = test::make_signing_key(dir_.path(), QStringLiteral("other"));
        file_ = dir_.filePath(QStringLiteral("update.tar.gz"));
        // 300,000 'u' bytes followed by "end"; the tests alter the file by changing its last byte.
        write(file_, QByteArray(300000, 'u') + "end");
    }

    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    native::MinisignPublicKey public_key(const test::SigningKey &key) const
    {
        // Parses the key in the form the build configuration carries it, base64 of the whole .pub
        // text; a parse failure fails the test and returns a default-constructed key.
        auto parsed = native::parse_minisign_public_key_base64(key.config_value().toLatin1());
        EXPECT_TRUE(parsed) << qPrintable(parsed.error());
        return parsed.value_or(native::MinisignPublicKey{});
    }

    // Parse errors get a "parse: " prefix, so they cannot be confused with the errors verification
    // returns.
    std::expected<void, QString> verify(const QByteArray &signature_text, const test::SigningKey &key) const
    {
        auto signature = native::parse_minisign_signature(signature_text);
        if (!signature)
            return std::unexpected(QStringLiteral("parse: ") + signature.error());
        return native::verify_minisign_file(file_, public_key(key), *signature);
    }

    QTemporaryDir dir_;
    test::SigningKey key_;
    test::SigningKey other_key_;
    QString file_;
};

TEST_F(MinisignTest, TheConfiguredKeyIs152CharactersOfBase64)
{
    EXPECT_EQ(key_.config_value().size(), 152);
    EXPECT_TRUE(native::parse_minisign_public_key(key_.public_key_text()));
}

TEST_F(MinisignTest, AcceptsBothSignatureFormsInBothEncodings)
{
    // Signs once with the prehashed default and once with -l for legacy, and checks each both as
    // the raw .minisig text and base64-encoded.
    for (bool legacy : {false, true}) {
        const QByteArray text = test::sign_file(key_, file_, legacy);
        SCOPED_TRACE(legacy ? "legacy" : "prehashed");
        auto parsed = native::parse_minisign_signature(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->algorithm, legacy ? native::MinisignAlgorithm::Legacy : native::MinisignAlgorithm::Prehashed);
        EXPECT_EQ(parsed->trusted_comment, QByteArray("orvik test release"));
        EXPECT_TRUE(verify(text, key_));
        EXPECT_TRUE(verify(text.toBase64(), key_)) << "as release manifests carry it";
    }
}

TEST_F(MinisignTest, RefusesAChangedFile)
{
    for (bool legacy : {false, true}) {
        const QByteArray text = test::sign_file(key_, file_, legacy);
        // Changes only the last byte, 'd' to 'D', then restores it so the next form is signed over
        // the original content.
        write(file_, QByteArray(300000, 'u') + "enD");
        auto result = verify(text, key_);
        ASSERT_FALSE(result) << (legacy ? "legacy" : "prehashed");
        EXPECT_EQ(result.error(), QStringLiteral("the signature does not match the file"));
        write(file_, QByteArray(300000, 'u') + "end");
    }
}

TEST_F(MinisignTest, RefusesASignatureFromAnotherKey)
{
    const QByteArray text = test::sign_file(other_key_, file_);
    auto result = verify(text, key_);
    ASSERT_FALSE(result);
    // The expected message names both keys in the text key_id_text gives for their ids.
    const auto other_id = native::key_id_text(public_key(other_key_).key_id);
    const auto trusted_id = native::key_id_text(public_key(key_).key_id);
    EXPECT_EQ(
        result.error(),
        QStringLiteral("the signature was made with key %1, not with the trusted key %2").arg(other_id, trusted_id));
    EXPECT_TRUE(QString::fromLatin1(test::read_file(other_key_.public_key_file)).contains(other_id))
        << "key ids read as minisign shows them";
}

TEST(MinisignKeyId, ReadsAsMinisignShowsItWithoutLeadingZeros)
{
    struct Case {
        std::array<std::uint8_t, 8> bytes;
        const char *text;
    };
    // The eight bytes read from the last to the first, printed as upper-case hex without leading
    // zeros: CB 3D 48 68 04 33 71 14 gives 1471330468483DCB, and 05 followed by seven zeros gives
    // 5.
    const Case cases[] = {
        {{0xCB, 0x3D, 0x48, 0x68, 0x04, 0x33, 0x71, 0x14}, "1471330468483DCB"},
        {{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}, "123456789ABCDEF"},
        {{0x05, 0, 0, 0, 0, 0, 0, 0}, "5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(native::key_id_text(c.bytes), QLatin1StringView(c.text));
}

TEST_F(MinisignTest, RefusesAnAlteredTrustedComment)
{
    QByteArray text = test::sign_file(key_, file_);
    // One letter of the trusted comment changes, and the error the test expects names the trusted
    // comment rather than the file.
    text.replace("trusted comment: orvik test release", "trusted comment: orvik test releasE");
    auto result = verify(text, key_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("the trusted comment of the signature is not signed by the trusted key"));
}

TEST_F(MinisignTest, RefusesUnknownAlgorithmsAndMalformedSignatures)
{
    const QByteArray good = test::sign_file(key_, file_);
    QList<QByteArray> lines = good.split('\n');
    // The second line decodes to raw bytes that start with the algorithm; overwriting them with
    // 'X' and 'Y' (0x58, 0x59) gives an algorithm that the parser reports in hex as "5859".
    QByteArray raw = QByteArray::fromBase64(lines[1]);
    raw[0] = 'X';
    raw[1] = 'Y';
    QList<QByteArray> unknown_alg = lines;
    unknown_alg[1] = raw.toBase64();

    struct Case {
        QByteArray text;
        const char *error;
    };
    // The empty text, a two-line text, and four-line texts with a short "AAAA" in place of the
    // signature line or of the trusted-comment signature each get their own message.
    const Case cases[] = {
        {unknown_alg.join('\n'), "unsupported signature algorithm \"5859\""},
        {"", "not a minisign signature"},
        {"untrusted comment: x\nAAAA\n", "expected four lines with a trusted comment on the third"},
        {lines[0] + "\nAAAA\n" + lines[2] + '\n' + lines[3], "the signature line is malformed"},
        {lines[0] + '\n' + lines[1] + '\n' + lines[2] + "\nAAAA", "the trusted comment signature is malformed"},
    };
    for (const auto &c : cases) {
        auto parsed = native::parse_minisign_signature(c.text);
        ASSERT_FALSE(parsed) << c.text.constData();
        EXPECT_EQ(parsed.error(), QString::fromLatin1(c.error));
    }
}

TEST_F(MinisignTest, RefusesPublicKeysThatAreNotMinisignKeys)
{
    const QList<QByteArray> lines = key_.public_key_text().split('\n');
    // A value that is not base64, base64 of text that is not a key, and a key whose second line is
    // cut to 40 characters are all refused.
    for (const QByteArray &bad : {QByteArray("not base64!"), QByteArray("untrusted comment: x\nAAAA").toBase64(),
                                  (lines[0] + '\n' + lines[1].left(40)).toBase64()})
        EXPECT_FALSE(native::parse_minisign_public_key_base64(bad)) << bad.constData();
}

}  // namespace
