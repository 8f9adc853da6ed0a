#pragma once
// minisign public keys and signatures, and the check of a file against
// them. Only a file that passes this check may ever be installed.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <expected>

namespace orvik::native {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm {
    Prehashed,  // "ED": Ed25519 over the BLAKE2b-512 of the file (the default)
    Legacy,     // "Ed": Ed25519 over the file itself
};

struct MinisignSignature {
    MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    QByteArray trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};  // over signature ‖ trusted comment
};

// The public-key text: the two-line file ("untrusted comment: ..." and the
// key line) or the key line alone.
std::expected<MinisignPublicKey, QString> parse_minisign_public_key(QByteArrayView text);

// The same text given as standard base64, as the build configuration holds it.
std::expected<MinisignPublicKey, QString> parse_minisign_public_key_base64(QByteArrayView base64);

// The four-line signature file, or that text as standard base64 (release
// manifests usually carry it that way).
std::expected<MinisignSignature, QString> parse_minisign_signature(QByteArrayView text);

// Checks a file on disk, reading it in pieces; fails with a description of
// what did not match.
std::expected<void, QString> verify_minisign_file(const QString &path, const MinisignPublicKey &key,
                                                  const MinisignSignature &signature);

QString key_id_text(const std::array<std::uint8_t, 8> &key_id);

}  // namespace orvik::native
