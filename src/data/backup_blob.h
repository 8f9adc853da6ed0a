#pragma once
// The speaker-memory backup format: "ORV1", version 1, a reserved zero
// byte, the 16-byte Argon2id salt, the 12-byte AES-GCM nonce, then the
// ciphertext with its 16-byte tag. Salt and nonce are fresh for every seal.

#include <QByteArray>
#include <QString>

#include <expected>

namespace orvik::native {

inline constexpr qsizetype kBackupHeaderBytes = 34;

// At least 8 Unicode code points, counted as typed (nothing trimmed).
bool passphrase_long_enough(const QString &passphrase);

// Encrypts `plaintext` under a key derived from `passphrase` and returns the
// whole binary blob. Fails with the user-facing texts.
std::expected<QByteArray, QString> seal_backup(QByteArrayView plaintext, const QString &passphrase);

// Checks the blob in order (length, magic, version, passphrase rule), then
// derives the key and decrypts. Fails with the user-facing texts; a wrong
// passphrase and a damaged blob give the same one.
std::expected<QByteArray, QString> open_backup(QByteArrayView blob, const QString &passphrase);

}  // namespace orvik::native
