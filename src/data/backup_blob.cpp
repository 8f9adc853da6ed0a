/*
 * Seals and opens passphrase-protected speaker-memory backups. A blob is a fixed header followed
 * by the AES-256-GCM output: magic, version byte, reserved byte, salt, then nonce. The key comes
 * from the passphrase's UTF-8 bytes through derive_backup_key, with the salt from the header.
 * open_backup runs its cheap header and passphrase checks before the costly key derivation.
 */
#include "src/data/backup_blob.h"

#include "src/data/backup_crypto.h"

#include <QList>

#include <sodium.h>

namespace orvik::native {
namespace {

constexpr QByteArrayView kMagic("ORV1");
constexpr char kVersion = 1;
constexpr qsizetype kVersionOffset = 4;
constexpr qsizetype kSaltOffset = 6;
constexpr qsizetype kNonceOffset = kSaltOffset + static_cast<qsizetype>(kBackupSaltBytes);
// Keeps the offsets consistent with kBackupHeaderBytes, so the slices taken when opening line up
// with the bytes appended when sealing.
static_assert(kNonceOffset + static_cast<qsizetype>(kBackupNonceBytes) == kBackupHeaderBytes);

const QString &short_passphrase_text()
{
    static const QString text = QStringLiteral("Passphrase must be at least 8 characters.");
    return text;
}

// The passphrase's UTF-8 bytes, wiped when done with.
class PassphraseBytes {
public:
    explicit PassphraseBytes(const QString &passphrase) : bytes_(passphrase.toUtf8()) {}
    // Zeroes the UTF-8 copy when it goes out of scope. Copying is deleted so that this class never
    // makes a second copy of those bytes.
    ~PassphraseBytes() { sodium_memzero(bytes_.data(), static_cast<size_t>(bytes_.size())); }
    PassphraseBytes(const PassphraseBytes &) = delete;
    PassphraseBytes &operator=(const PassphraseBytes &) = delete;
    QByteArrayView view() const { return bytes_; }

private:
    QByteArray bytes_;
};

std::expected<void, QString> derive(const QString &passphrase, QByteArrayView salt, BackupKey &key)
{
    const PassphraseBytes utf8(passphrase);
    auto derived = derive_backup_key(utf8.view(), salt, key);
    if (!derived)
        return std::unexpected(QStringLiteral("Could not derive backup key: ") + derived.error());
    return {};
}

}  // namespace

bool passphrase_long_enough(const QString &passphrase)
{
    // Counts code points, not UTF-16 units, so a character outside the Basic Multilingual Plane
    // counts once even though QString stores it as two units.
    return passphrase.toUcs4().size() >= 8;
}

std::expected<QByteArray, QString> seal_backup(QByteArrayView plaintext, const QString &passphrase)
{
    auto salt = secure_random_bytes(kBackupSaltBytes);
    auto nonce = secure_random_bytes(kBackupNonceBytes);
    // Reports the salt's error when the salt failed, otherwise the nonce's.
    if (!salt || !nonce)
        return std::unexpected(QStringLiteral("Could not encrypt backup: ") + (salt ? nonce.error() : salt.error()));
    if (!passphrase_long_enough(passphrase))
        return std::unexpected(short_passphrase_text());

    BackupKey key;
    if (auto derived = derive(passphrase, *salt, key); !derived)
        return std::unexpected(derived.error());
    auto sealed = aes256gcm_seal(key, *nonce, plaintext);
    if (!sealed)
        return std::unexpected(QStringLiteral("Could not encrypt backup: ") + sealed.error());

    QByteArray blob;
    blob.reserve(kBackupHeaderBytes + sealed->size());
    // The '\0' fills the reserved byte at offset 5, between the version at offset 4 and the salt
    // at offset 6.
    blob.append(kMagic).append(kVersion).append('\0').append(*salt).append(*nonce).append(*sealed);
    return blob;
}

std::expected<QByteArray, QString> open_backup(QByteArrayView blob, const QString &passphrase)
{
    // The length check comes before any fixed-offset read, so the magic, version, salt and nonce
    // slices below stay within the blob.
    if (blob.size() < kBackupHeaderBytes)
        return std::unexpected(QStringLiteral("Backup blob is truncated."));
    if (blob.first(kMagic.size()) != kMagic)
        return std::unexpected(QStringLiteral("Backup blob is not a Orvik speaker-memory export."));
    const auto version = static_cast<unsigned char>(blob[kVersionOffset]);
    if (version != kVersion) {
        return std::unexpected(
            QStringLiteral("Backup blob version %1 is unsupported by this app version.").arg(version));
    }
    // The reserved byte at offset 5 is not looked at: later writers may use it.
    if (!passphrase_long_enough(passphrase))
        return std::unexpected(short_passphrase_text());

    BackupKey key;
    if (auto derived = derive(passphrase, blob.sliced(kSaltOffset, kBackupSaltBytes), key); !derived)
        return std::unexpected(derived.error());
    auto plaintext = aes256gcm_open(key, blob.sliced(kNonceOffset, kBackupNonceBytes), blob.sliced(kBackupHeaderBytes));
    // Every failure to open is reported with one message, so a wrong passphrase cannot be told
    // apart from altered bytes.
    if (!plaintext)
        return std::unexpected(QStringLiteral("Incorrect passphrase or corrupted backup blob."));
    return *plaintext;
}

}  // namespace orvik::native
