#pragma once
// The two primitives of the speaker-memory backup: Argon2id turns the
// passphrase into an AES-256 key, AES-256-GCM seals the profile. Both are
// the published algorithms, so any conforming implementation opens a backup.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <expected>

namespace orvik::native {

inline constexpr std::size_t kBackupSaltBytes = 16;
inline constexpr std::size_t kBackupNonceBytes = 12;
inline constexpr std::size_t kBackupTagBytes = 16;

// A derived key; wiped when it goes out of scope.
class BackupKey {
public:
    BackupKey() = default;
    BackupKey(const BackupKey &) = delete;
    BackupKey &operator=(const BackupKey &) = delete;
    ~BackupKey();

    unsigned char *data() { return bytes_.data(); }
    const unsigned char *data() const { return bytes_.data(); }
    static constexpr std::size_t size() { return 32; }

private:
    std::array<unsigned char, 32> bytes_{};
};

// Argon2id version 0x13, 19 456 KiB, 2 passes, 1 lane, 32-byte output, no
// secret and no associated data. `salt` must hold kBackupSaltBytes bytes.
std::expected<void, QString> derive_backup_key(QByteArrayView passphrase_utf8, QByteArrayView salt, BackupKey &key);

// Bytes from the system's cryptographically secure generator.
std::expected<QByteArray, QString> secure_random_bytes(std::size_t count);

// AES-256-GCM without associated data; the result is the ciphertext followed
// by the 16-byte tag. `nonce` must hold kBackupNonceBytes bytes.
std::expected<QByteArray, QString> aes256gcm_seal(const BackupKey &key, QByteArrayView nonce,
                                                  QByteArrayView plaintext);

// Opens ciphertext‖tag; fails when the tag does not match (wrong key, or
// altered or cut bytes). Nothing of the plaintext is returned on failure.
std::expected<QByteArray, QString> aes256gcm_open(const BackupKey &key, QByteArrayView nonce, QByteArrayView sealed);

}  // namespace orvik::native
