/*
 * Parses minisign public keys and signatures and checks a file against them with libsodium.
 * Parsing fills fixed-size arrays only after the decoded lengths are checked. Verification first
 * compares key ids, then checks the Ed25519 signature over either a streamed BLAKE2b digest or the
 * whole mapped file, and finally checks the global signature over the signature bytes plus
 * trusted_comment; both must hold.
 */
#include "src/updates/minisign.h"

#include "src/service/strict_base64.h"

#include <QFile>
#include <QList>

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace orvik::native {
namespace {

// Two algorithm bytes, an 8-byte key id and a 32-byte Ed25519 key: 42 bytes.
constexpr qsizetype kPublicKeyBytes = 2 + 8 + 32;
// The same header followed by a 64-byte signature: 74 bytes.
constexpr qsizetype kSignatureBytes = 2 + 8 + 64;
constexpr qsizetype kReadChunk = 1 << 16;
constexpr char kUntrusted[] = "untrusted comment:";
constexpr char kTrusted[] = "trusted comment: ";

// Splits at "\n", dropping a "\r" before it and one final empty line.
QList<QByteArray> text_lines(QByteArrayView text)
{
    // Example: "a\r\nb\n" splits into "a\r", "b" and "", then loses the "\r" and the trailing
    // empty entry, leaving "a" and "b".
    QList<QByteArray> lines = text.toByteArray().split('\n');
    for (auto &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool sodium_ready()
{
    // The static local runs sodium_init only on the first call, and its result, a failure
    // included, is kept for every later call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Copies exactly N bytes starting at offset; callers check the decoded size first so that offset +
// N stays within source.
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N> &target, const QByteArray &source, qsizetype offset)
{
    std::memcpy(target.data(), source.constData() + offset, N);
}

}  // namespace

QString key_id_text(const std::array<std::uint8_t, 8> &key_id)
{
    // minisign shows key ids as the little-endian 64-bit number in upper-case hex,
    // without leading zeros.
    std::uint64_t value = 0;
    // Bytes are read from last to first, so the first byte ends up least significant: key id bytes
    // 01 02 followed by six zeros give 0x0201, shown as "201".
    for (std::size_t i = key_id.size(); i-- > 0;)
        value = (value << 8) | key_id[i];
    return QString::number(value, 16).toUpper();
}

std::expected<MinisignPublicKey, QString> parse_minisign_public_key(QByteArrayView text)
{
    const auto lines = text_lines(text);
    QByteArray key_line;
    // A lone line is taken as the bare key; with two lines, the untrusted comment must come first.
    if (lines.size() == 1)
        key_line = lines[0];
    else if (lines.size() == 2 && lines[0].startsWith(kUntrusted))
        key_line = lines[1];
    else
        return std::unexpected(QStringLiteral("expected a comment line and a key line"));

    auto raw = decode_base64_strict(key_line.trimmed());
    if (!raw)
        return std::unexpected(QStringLiteral("the key line is not base64: ") + raw.error());
    if (raw->size() != kPublicKeyBytes)
        return std::unexpected(
            QStringLiteral("the key line has %1 bytes instead of %2").arg(raw->size()).arg(kPublicKeyBytes));
    // Only the two-byte "Ed" prefix is accepted, and only after the length has matched.
    if (!raw->startsWith("Ed"))
        return std::unexpected(QStringLiteral("the key is not an Ed25519 key"));
    MinisignPublicKey key;
    copy_bytes(key.key_id, *raw, 2);
    copy_bytes(key.key, *raw, 10);
    return key;
}

std::expected<MinisignPublicKey, QString> parse_minisign_public_key_base64(QByteArrayView base64)
{
    // The whole key file, comment line included, arrives base64-encoded and is decoded before the
    // normal parse.
    auto text = decode_base64_strict(base64.trimmed().toByteArray());
    if (!text)
        return std::unexpected(QStringLiteral("not base64: ") + text.error());
    return parse_minisign_public_key(*text);
}

std::expected<MinisignSignature, QString> parse_minisign_signature(QByteArrayView text)
{
    QByteArray plain = text.trimmed().toByteArray();
    // Text that does not start with the untrusted comment is tried as a base64 encoding of a
    // signature file, which must itself start with one.
    if (!plain.startsWith(kUntrusted)) {
        auto decoded = decode_base64_strict(plain);
        if (!decoded || !decoded->startsWith(kUntrusted))
            return std::unexpected(QStringLiteral("not a minisign signature"));
        plain = *decoded;
    }
    const auto lines = text_lines(plain);
    if (lines.size() != 4 || !lines[2].startsWith(kTrusted))
        return std::unexpected(QStringLiteral("expected four lines with a trusted comment on the third"));

    auto raw = decode_base64_strict(lines[1].trimmed());
    if (!raw || raw->size() != kSignatureBytes)
        return std::unexpected(QStringLiteral("the signature line is malformed"));
    MinisignSignature signature;
    // "ED" marks a signature over a BLAKE2b digest of the file and "Ed" one over the file itself;
    // any other prefix is reported in hex.
    if (raw->startsWith("ED"))
        signature.algorithm = MinisignAlgorithm::Prehashed;
    else if (raw->startsWith("Ed"))
        signature.algorithm = MinisignAlgorithm::Legacy;
    else
        return std::unexpected(
            QStringLiteral("unsupported signature algorithm \"%1\"").arg(QString::fromLatin1(raw->left(2).toHex())));
    copy_bytes(signature.key_id, *raw, 2);
    copy_bytes(signature.signature, *raw, 10);

    // sizeof counts the terminating zero, so subtracting one drops exactly the prefix text.
    signature.trusted_comment = lines[2].mid(qsizetype(sizeof(kTrusted)) - 1);
    auto global = decode_base64_strict(lines[3].trimmed());
    if (!global || global->size() != 64)
        return std::unexpected(QStringLiteral("the trusted comment signature is malformed"));
    copy_bytes(signature.global_signature, *global, 0);
    return signature;
}

std::expected<void, QString> verify_minisign_file(const QString &path, const MinisignPublicKey &key,
                                                  const MinisignSignature &signature)
{
    if (!sodium_ready())
        return std::unexpected(QStringLiteral("the signature library could not start"));
    // Key ids are compared before the file is opened, so a signature from another key fails
    // without any read.
    if (signature.key_id != key.key_id)
        return std::unexpected(QStringLiteral("the signature was made with key %1, not with the trusted key %2")
                                   .arg(key_id_text(signature.key_id), key_id_text(key.key_id)));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("could not read %1: %2").arg(path, file.errorString()));

    bool valid = false;
    if (signature.algorithm == MinisignAlgorithm::Prehashed) {
        crypto_generichash_state state;
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        // An unkeyed 64-byte digest fed in 64 KiB reads, so a large file never sits whole in
        // memory.
        crypto_generichash_init(&state, nullptr, 0, digest.size());
        QByteArray buffer(kReadChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 n = file.read(buffer.data(), buffer.size());
            if (n < 0)
                return std::unexpected(QStringLiteral("could not read %1: %2").arg(path, file.errorString()));
            if (n == 0)
                break;
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(buffer.constData()),
                                      static_cast<unsigned long long>(n));
        }
        crypto_generichash_final(&state, digest.data(), digest.size());
        valid =
            crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data()) == 0;
    } else {
        // The legacy form signs the whole file; mapping it keeps it out of the heap.
        const qint64 size = file.size();
        // An empty file is not mapped; a pointer to an empty literal with size 0 lets verification
        // run over no bytes.
        const uchar *data = size > 0 ? file.map(0, size) : reinterpret_cast<const uchar *>("");
        if (!data)
            return std::unexpected(QStringLiteral("could not read %1: %2").arg(path, file.errorString()));
        valid = crypto_sign_verify_detached(signature.signature.data(), data, static_cast<unsigned long long>(size),
                                            key.key.data()) == 0;
    }
    if (!valid)
        return std::unexpected(QStringLiteral("the signature does not match the file"));

    // The global signature covers the 64 signature bytes followed by trusted_comment, so a changed
    // comment fails here even when the file matched.
    QByteArray signed_comment(reinterpret_cast<const char *>(signature.signature.data()), 64);
    signed_comment += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
                                    reinterpret_cast<const unsigned char *>(signed_comment.constData()),
                                    static_cast<unsigned long long>(signed_comment.size()), key.key.data()) != 0)
        return std::unexpected(QStringLiteral("the trusted comment of the signature is not signed by the trusted key"));
    return {};
}

}  // namespace orvik::native
