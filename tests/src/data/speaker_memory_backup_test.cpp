// Speaker-memory backup: the blob format, proven against an independent
// implementation, and an import that never harms the existing profile.

#include "src/data/backup_blob.h"
#include "src/data/speaker_memory_backup.h"
#include "tests/src/data/data_dir_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/small_disk.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include <functional>

#include <sys/stat.h>

using namespace orvik;
using namespace orvik::native;

namespace {

// The wrong passphrase differs only by one trailing character, so a near miss must still fail.
const QString kPassphrase = QStringLiteral("correct horse battery");
const QString kWrongPassphrase = QStringLiteral("correct horse battery!");
const QString kIncorrect = QStringLiteral("Incorrect passphrase or corrupted backup blob.");

// Runs the independent implementation with one request; empty on failure.
QJsonObject reference(const QJsonObject &request)
{
    QProcess python;
    python.start(QStringLiteral(ORVIK_SYSTEM_PYTHON3), {QStringLiteral(ORVIK_BACKUP_REFERENCE)});
    if (!python.waitForStarted())
        return {};
    python.write(QJsonDocument(request).toJson());
    python.closeWriteChannel();
    python.waitForFinished(60000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Returns the decoded plaintext, or empty bytes when the answer lacks it.
QByteArray reference_open(const QString &code, const QString &passphrase)
{
    const auto answer = reference({{"open", code}, {"passphrase", passphrase}});
    return QByteArray::fromBase64(answer["plaintextBase64"].toString().toLatin1());
}

QString reference_seal(const QByteArray &plaintext, const QString &passphrase)
{
    return reference({{"seal", QString::fromLatin1(plaintext.toBase64())}, {"passphrase", passphrase}})["code"]
        .toString();
}

class SpeakerMemoryBackupTest : public test::DataDirTest {
protected:
    QString profile() const { return app_file(QStringLiteral("speaker_memory.json")); }

    // Also checks that byteLength matches the decoded base64 size. On failure it flags the error
    // and returns an empty code.
    QString export_code(const QString &passphrase = kPassphrase)
    {
        auto blob = speaker_memory_export(passphrase);
        EXPECT_TRUE(blob) << blob.error().toStdString();
        if (!blob)
            return {};
        const QString code = (*blob)["bytesBase64"].toString();
        EXPECT_EQ((*blob)["byteLength"].toInteger(), QByteArray::fromBase64(code.toLatin1()).size());
        return code;
    }

    std::expected<void, QString> import_code(const QString &code, const QString &passphrase = kPassphrase)
    {
        return speaker_memory_import(code, passphrase);
    }
};

// The blob begins with the four magic bytes, version 1 and a zero reserved byte. Re-encoding the
// decoded bytes reproduces the code only for the standard alphabet with padding. No profile is
// created by the export.
TEST_F(SpeakerMemoryBackupTest, WithoutAProfileTheEmptyOneIsExportedInEightyBytesAnyImplementationOpens)
{
    auto blob = speaker_memory_export(kPassphrase);
    ASSERT_TRUE(blob) << blob.error().toStdString();
    EXPECT_EQ((*blob)["byteLength"], 80);
    const QString code = (*blob)["bytesBase64"].toString();
    const QByteArray bytes = QByteArray::fromBase64(code.toLatin1());
    ASSERT_EQ(bytes.size(), 80);
    EXPECT_EQ(code, QString::fromLatin1(bytes.toBase64())) << "standard alphabet with padding";
    EXPECT_EQ(bytes.first(6), QByteArray("ORV1\x01\x00", 6));
    EXPECT_FALSE(QFileInfo::exists(profile())) << "export only reads";

    EXPECT_EQ(reference_open(code, kPassphrase), R"({"enabled":false,"entries":[]})");
}

// Unusual but valid JSON: spacing, escapes and non-ASCII survive as bytes.
const QByteArray kUnusualProfile =
    "{ \"enabled\" : true,\n  \"entries\": [\"Zo\\u00eb\", \"\xd0\x9a\xd0\xb8\xd1\x80\", 1e3] }\n";

// The reference seals the odd spacing, escapes and non-ASCII. The import must write those bytes
// unchanged, not re-serialise the JSON.
TEST_F(SpeakerMemoryBackupTest, ImportWritesTheContentByteForByteFromAnyConformingExport)
{
    ASSERT_TRUE(import_code(reference_seal(kUnusualProfile, kPassphrase)));
    EXPECT_EQ(read_file(profile()), kUnusualProfile);
}

TEST_F(SpeakerMemoryBackupTest, EveryExportIsFreshlySaltedAndImportsBackByteForByte)
{
    const QByteArray original = kUnusualProfile;
    write_file(profile(), original);

    const QString first = export_code();
    const QString second = export_code();
    EXPECT_NE(first, second) << "salt and nonce are fresh for every export";
    // Bytes 6 to 33 are the 16-byte salt and the 12-byte nonce. They must differ between two
    // exports of the same profile.
    EXPECT_NE(QByteArray::fromBase64(first.toLatin1()).mid(6, 28),
              QByteArray::fromBase64(second.toLatin1()).mid(6, 28));
    EXPECT_EQ(reference_open(first, kPassphrase), original);

    for (const QString &code : {first, second}) {
        write_file(profile(), "{\"enabled\":false,\"entries\":[\"other\"]}");
        auto imported = import_code(code);
        ASSERT_TRUE(imported) << imported.error().toStdString();
        EXPECT_EQ(read_file(profile()), original);
    }
}

TEST_F(SpeakerMemoryBackupTest, AnImportedProfileAndItsFolderAreReadableByTheirOwnerOnly)
{
    // With umask 022 a plain create would give 0644 files and 0755 folders, so 0600 and 0700 show
    // the import sets the modes itself. The old umask is restored at once so other tests are
    // unaffected.
    const mode_t saved = ::umask(022);
    const auto imported = import_code(reference_seal(R"({"speakers":[]})", kPassphrase));
    ::umask(saved);
    ASSERT_TRUE(imported) << imported.error().toStdString();
    const auto mode = [](const QString &p) {
        struct stat st {};
        // 01000 stands for a failed stat; it cannot equal any mode masked with 0777.
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 0777 : 01000;
    };
    EXPECT_EQ(mode(profile()), 0600u);
    EXPECT_EQ(mode(app_dir()), 0700u);
}

TEST_F(SpeakerMemoryBackupTest, AnyRefusedImportLeavesTheProfileUntouched)
{
    write_file(profile(), "{\"enabled\":true,\"entries\":[\"exported\"]}");
    const QByteArray blob = QByteArray::fromBase64(export_code().toLatin1());
    // The exported profile is 39 bytes of JSON, between the 34-byte header and the 16-byte tag,
    // for 89 bytes in all.
    ASSERT_EQ(blob.size(), 34 + 39 + 16);
    const QByteArray existing = "{\"enabled\":true,\"entries\":[\"mine\"]}";
    write_file(profile(), existing);

    // Flips the lowest bit of one byte, so each case damages exactly one field.
    const auto flip = [&](qsizetype offset) {
        QByteArray b = blob;
        b[offset] = static_cast<char>(b[offset] ^ 0x01);
        return QString::fromLatin1(b.toBase64());
    };
    const auto code_of = [](const QByteArray &b) { return QString::fromLatin1(b.toBase64()); };
    const QString version_two = [&] {
        QByteArray b = blob;
        b[4] = 2;
        return code_of(b);
    }();
    // The tag is the last 16 bytes: offset 73 in this 89-byte blob.
    const qsizetype tag = blob.size() - 16;

    // The errors show the order of checks: magic, then version, then length, then passphrase
    // length, then decryption. A 33-byte blob is truncated even with a short passphrase, and
    // version 2 wins over a short one. A 34-byte header with no tag gets the same message as a
    // wrong passphrase. Base64 is strict: 89 bytes encode to 120 characters, so a trailing newline
    // sits at offset 120.
    const struct Case {
        const char *what;
        QString code;
        QString passphrase;
        QString error;
    } cases[] = {
        {"magic", flip(0), kPassphrase, "Backup blob is not a Orvik speaker-memory export."},
        {"magic, last byte", flip(3), kPassphrase, "Backup blob is not a Orvik speaker-memory export."},
        {"version 2", version_two, kPassphrase, "Backup blob version 2 is unsupported by this app version."},
        {"salt, first byte", flip(6), kPassphrase, kIncorrect},
        {"salt, last byte", flip(21), kPassphrase, kIncorrect},
        {"nonce, first byte", flip(22), kPassphrase, kIncorrect},
        {"nonce, last byte", flip(33), kPassphrase, kIncorrect},
        {"ciphertext, first byte", flip(34), kPassphrase, kIncorrect},
        {"tag, first byte", flip(tag), kPassphrase, kIncorrect},
        {"tag, last byte", flip(blob.size() - 1), kPassphrase, kIncorrect},
        {"cut by one byte", code_of(blob.chopped(1)), kPassphrase, kIncorrect},
        {"header only", code_of(blob.first(34)), kPassphrase, kIncorrect},
        {"33 bytes, checked before the passphrase", code_of(blob.first(33)), "short", "Backup blob is truncated."},
        {"empty", QString(), kPassphrase, "Backup blob is truncated."},
        {"wrong passphrase", code_of(blob), kWrongPassphrase, kIncorrect},
        {"passphrase of 7 characters", code_of(blob), "1234567", "Passphrase must be at least 8 characters."},
        {"version before passphrase", version_two, "short",
         "Backup blob version 2 is unsupported by this app version."},
        {"white space", code_of(blob).insert(8, QLatin1Char(' ')), kPassphrase,
         "backup blob is not valid base64: Invalid symbol 32, offset 8."},
        {"line break at the end", code_of(blob) + "\n", kPassphrase,
         "backup blob is not valid base64: Invalid symbol 10, offset 120."},
    };
    // Every case also checks that the profile still holds `existing`, so no refusal writes
    // anything.
    for (const auto &c : cases) {
        auto imported = import_code(c.code, c.passphrase);
        ASSERT_FALSE(imported) << c.what;
        EXPECT_EQ(imported.error(), c.error) << c.what;
        EXPECT_EQ(read_file(profile()), existing) << c.what;
    }
}

// Byte 5 set to 7 still imports and writes the exported profile.
TEST_F(SpeakerMemoryBackupTest, TheReservedByteIsNotCheckedSoLaterWritersMayUseIt)
{
    write_file(profile(), "{\"enabled\":true,\"entries\":[\"exported\"]}");
    QByteArray reserved = QByteArray::fromBase64(export_code().toLatin1());
    write_file(profile(), "{\"enabled\":true,\"entries\":[\"mine\"]}");
    reserved[5] = 7;
    ASSERT_TRUE(import_code(QString::fromLatin1(reserved.toBase64())));
    EXPECT_EQ(read_file(profile()), "{\"enabled\":true,\"entries\":[\"exported\"]}");
}

// Four keys are four code points, below the minimum, although they take eight UTF-16 units.
TEST_F(SpeakerMemoryBackupTest, AShortPassphraseIsRefusedBeforeExporting)
{
    auto refused =
        speaker_memory_export(QString::fromUtf8("\xf0\x9f\x94\x91\xf0\x9f\x94\x91\xf0\x9f\x94\x91\xf0\x9f\x94\x91"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("Passphrase must be at least 8 characters."));
}

// Leading and trailing blanks are part of the key: the trimmed passphrase fails as incorrect.
TEST_F(SpeakerMemoryBackupTest, APassphraseIsUsedAsTypedWithItsBlanks)
{
    const QString spaced = QStringLiteral(" pass phrase ");
    const QString code = export_code(spaced);
    EXPECT_EQ(import_code(code, spaced.trimmed()).error(), kIncorrect);
    EXPECT_TRUE(import_code(code, spaced));
}

// Opening with the reference shows the key comes from the passphrase's UTF-8 bytes, including
// non-ASCII and a character outside the BMP.
TEST_F(SpeakerMemoryBackupTest, TheKeyComesFromThePassphrasesUtf8BytesAsAnyImplementationDerivesIt)
{
    const QString unicode = QString::fromUtf8("p\xc3\xa4ssw\xc3\xb6rt \xf0\x9f\x94\x91");
    EXPECT_EQ(reference_open(export_code(unicode), unicode), R"({"enabled":false,"entries":[]})");
}

// Export seals whatever bytes the profile holds, but import refuses content that is not JSON and
// leaves the broken file as it was.
TEST_F(SpeakerMemoryBackupTest, ContentThatIsNotJsonIsExportedAsIsButNeverImported)
{
    const QByteArray broken = "{\"enabled\": tru";
    write_file(profile(), broken);
    const QString code = export_code();
    EXPECT_EQ(reference_open(code, kPassphrase), broken);

    auto imported = import_code(code);
    ASSERT_FALSE(imported);
    EXPECT_TRUE(imported.error().startsWith("decrypted backup is not valid JSON: ")) << imported.error().toStdString();
    EXPECT_EQ(read_file(profile()), broken);
}

// A bare JSON string is accepted and written; the import does not check the profile's shape.
TEST_F(SpeakerMemoryBackupTest, AnyJsonValueIsAProfileAsFarAsTheBackupIsConcerned)
{
    ASSERT_TRUE(import_code(reference_seal("\"just a text\"", kPassphrase)));
    EXPECT_EQ(read_file(profile()), "\"just a text\"");
}

// A folder at the profile path is a read error, unlike a missing file, which exports the empty
// profile.
TEST_F(SpeakerMemoryBackupTest, AProfileThatIsNoFileFailsTheExport)
{
    ASSERT_TRUE(QDir().mkpath(profile()));
    auto exported = speaker_memory_export(kPassphrase);
    ASSERT_FALSE(exported);
    EXPECT_TRUE(exported.error().startsWith("could not read the speaker-memory library for backup: "))
        << exported.error().toStdString();
}

// The code is made before the folder appears, so only the write can fail. The folder must survive
// the failed import.
TEST_F(SpeakerMemoryBackupTest, AProfileThatIsNoFileFailsTheImportAndStaysAsItIs)
{
    const QString code = export_code();
    ASSERT_TRUE(QDir().mkpath(profile()));
    auto imported = import_code(code);
    ASSERT_FALSE(imported);
    EXPECT_TRUE(imported.error().startsWith("could not write speaker memory: ")) << imported.error().toStdString();
    EXPECT_TRUE(QFileInfo(profile()).isDir());
}

// The data home is moved onto a 64 KiB disk. The imported profile of over 8000 bytes is sealed
// directly with seal_backup, so no export writes to the disk.
TEST_F(SpeakerMemoryBackupTest, AnImportTheDiskHasNoRoomForKeepsTheProfileAndWorksOnceThereIsRoom)
{
    test::SmallDisk disk(64 * 1024);
    ORVIK_MOUNT_SMALL_DISK(disk);
    qputenv("XDG_DATA_HOME", QFile::encodeName(disk.path()));
    const QString path = disk.path() + QStringLiteral("/com.orvik.desktop/speaker_memory.json");
    const QByteArray kept = R"({"enabled":true,"entries":[{"name":"Ada"}]})";
    write_file(path, kept);
    const QByteArray larger = R"({"enabled":true,"entries":[{"name":")" + QByteArray(8000, 'a') + R"("}]})";
    auto sealed = seal_backup(larger, kPassphrase);
    ASSERT_TRUE(sealed) << sealed.error().toStdString();
    const QString code = QString::fromLatin1(sealed->toBase64());
    const QStringList files{QStringLiteral("com.orvik.desktop"),
                            QStringLiteral("com.orvik.desktop/speaker_memory.json")};

    // With the disk full, the import must fail, keep the old profile, and leave only the folder
    // and profile file.
    ASSERT_GT(disk.fill(), 0);
    auto imported = import_code(code);
    ASSERT_FALSE(imported) << "a profile that did not reach the disk is no success";
    EXPECT_TRUE(imported.error().startsWith("could not write speaker memory: ")) << imported.error().toStdString();
    EXPECT_EQ(read_file(path), kept);
    EXPECT_EQ(disk.entries(), files) << "no temporary file is left behind";

    // With space freed, the same code imports and the same two entries remain.
    disk.free_space();
    imported = import_code(code);
    ASSERT_TRUE(imported) << imported.error().toStdString();
    EXPECT_EQ(read_file(path), larger);
    EXPECT_EQ(disk.entries(), files);
}

}  // namespace
