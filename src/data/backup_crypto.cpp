/*
 * Implements the two backup primitives and the key type that carries a derived key between them.
 * derive_backup_key fills a caller-owned BackupKey with libsodium's Argon2id, secure_random_bytes
 * draws the salt and nonce, and aes256gcm_seal and aes256gcm_open run OpenSSL's EVP AES-256-GCM
 * over the data in int-sized pieces. The key must be derived before either cipher call, and every
 * cipher call builds and frees its own context, so calls share no state beyond libsodium's
 * one-time initialisation.
 */
#include "src/data/backup_crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace orvik::native {
namespace {

constexpr unsigned long long kArgonPasses = 2;
// crypto_pwhash takes its memory limit in bytes, so the KiB figure is multiplied by 1024 here.
constexpr std::size_t kArgonMemoryBytes = 19456 * 1024;

bool sodium_ready()
{
    // Safe to call repeatedly and from several threads.
    return sodium_init() >= 0;
}

// The reason OpenSSL queued for the last failure, or a plain fallback.
QString openssl_reason(const char *fallback)
{
    // ERR_get_error pops the oldest queued error; clearing the rest keeps stale entries from being
    // reported by a later failure.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QString::fromLatin1(fallback);
    char text[256];
    // ERR_error_string_n truncates to the buffer and always terminates it, so long reasons are cut
    // at 255 characters.
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// EVP takes int lengths; feed larger inputs in pieces.
template <typename Update>
bool run_in_chunks(QByteArrayView in, unsigned char *out, Update update)
{
    // Each piece fits in an int. For example, a 2 500 000 000-byte input runs as pieces of 1 073
    // 741 823, 1 073 741 823 and 352 516 354 bytes, and an empty input runs no piece and succeeds.
    constexpr qsizetype kChunk = INT_MAX / 2;
    for (qsizetype done = 0; done < in.size();) {
        const int piece = static_cast<int>(std::min(kChunk, in.size() - done));
        int written = 0;
        // GCM is a stream mode, so every update writes exactly as many bytes as it reads; any
        // other count is treated as a failure.
        if (update(out + done, &written, reinterpret_cast<const unsigned char *>(in.data()) + done, piece) != 1
            || written != piece) {
            return false;
        }
        done += piece;
    }
    return true;
}

}  // namespace

BackupKey::~BackupKey()
{
    // sodium_memzero is not optimised away like a plain store before destruction would be.
    sodium_memzero(bytes_.data(), bytes_.size());
}

std::expected<void, QString> derive_backup_key(QByteArrayView passphrase_utf8, QByteArrayView salt, BackupKey &key)
{
    if (!sodium_ready())
        return std::unexpected(QStringLiteral("the crypto library could not be initialised"));
    // The salt is checked before hashing because crypto_pwhash reads exactly
    // crypto_pwhash_SALTBYTES from it; an empty passphrase passes every check.
    if (static_cast<std::size_t>(salt.size()) != crypto_pwhash_SALTBYTES)
        return std::unexpected(QStringLiteral("the salt must be %1 bytes").arg(crypto_pwhash_SALTBYTES));
    if (static_cast<std::size_t>(passphrase_utf8.size()) > crypto_pwhash_PASSWD_MAX)
        return std::unexpected(QStringLiteral("the passphrase is too long"));
    if (crypto_pwhash(key.data(), key.size(), passphrase_utf8.data(),
                      static_cast<unsigned long long>(passphrase_utf8.size()),
                      reinterpret_cast<const unsigned char *>(salt.data()), kArgonPasses, kArgonMemoryBytes,
                      crypto_pwhash_ALG_ARGON2ID13)
        != 0) {
        // The only run-time failure is the memory it needs.
        return std::unexpected(QStringLiteral("not enough memory for Argon2id"));
    }
    return {};
}

std::expected<QByteArray, QString> secure_random_bytes(std::size_t count)
{
    if (!sodium_ready())
        return std::unexpected(QStringLiteral("the secure random generator could not be initialised"));
    // A count of zero gives an empty array.
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    randombytes_buf(bytes.data(), count);
    return bytes;
}

std::expected<QByteArray, QString> aes256gcm_seal(const BackupKey &key, QByteArrayView nonce, QByteArrayView plaintext)
{
    if (static_cast<std::size_t>(nonce.size()) != kBackupNonceBytes)
        return std::unexpected(QStringLiteral("the nonce must be %1 bytes").arg(kBackupNonceBytes));
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::unexpected(openssl_reason("could not allocate a cipher context"));
    // The default GCM IV length is 12 bytes, the nonce's size.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(),
                           reinterpret_cast<const unsigned char *>(nonce.data()))
        != 1)
        return std::unexpected(openssl_reason("could not set up AES-256-GCM"));

    // The ciphertext fills the first plaintext.size() bytes and the tag the last 16, so a 100-byte
    // plaintext gives 116 bytes with the tag at offsets 100 to 115.
    QByteArray sealed(plaintext.size() + static_cast<qsizetype>(kBackupTagBytes), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    const bool ok = run_in_chunks(plaintext, out, [&](unsigned char *o, int *n, const unsigned char *i, int len) {
        return EVP_EncryptUpdate(ctx.get(), o, n, i, len);
    });
    int tail = 0;
    // GCM's final step emits no bytes, so anything but a zero tail fails; the pointer passed is
    // where the tag is then written.
    if (!ok || EVP_EncryptFinal_ex(ctx.get(), out + plaintext.size(), &tail) != 1 || tail != 0)
        return std::unexpected(openssl_reason("AES-256-GCM encryption failed"));
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kBackupTagBytes),
                            out + plaintext.size())
        != 1)
        return std::unexpected(openssl_reason("could not read the authentication tag"));
    return sealed;
}

std::expected<QByteArray, QString> aes256gcm_open(const BackupKey &key, QByteArrayView nonce, QByteArrayView sealed)
{
    if (static_cast<std::size_t>(nonce.size()) != kBackupNonceBytes)
        return std::unexpected(QStringLiteral("the nonce must be %1 bytes").arg(kBackupNonceBytes));
    // Exactly 16 bytes is accepted: the ciphertext is empty, but the tag is still checked, and a
    // match yields an empty plaintext.
    if (static_cast<std::size_t>(sealed.size()) < kBackupTagBytes)
        return std::unexpected(QStringLiteral("the sealed data is shorter than its tag"));
    const QByteArrayView ciphertext = sealed.first(sealed.size() - static_cast<qsizetype>(kBackupTagBytes));
    const QByteArrayView tag = sealed.last(static_cast<qsizetype>(kBackupTagBytes));

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::unexpected(openssl_reason("could not allocate a cipher context"));
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(),
                           reinterpret_cast<const unsigned char *>(nonce.data()))
        != 1)
        return std::unexpected(openssl_reason("could not set up AES-256-GCM"));

    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plaintext.data());
    const bool ok = run_in_chunks(ciphertext, out, [&](unsigned char *o, int *n, const unsigned char *i, int len) {
        return EVP_DecryptUpdate(ctx.get(), o, n, i, len);
    });
    if (!ok)
        return std::unexpected(openssl_reason("AES-256-GCM decryption failed"));
    // SET_TAG takes a non-const pointer but only reads it.
    QByteArray expected_tag = tag.toByteArray();
    // The expected tag must be set before the final step, which is where GCM compares it.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kBackupTagBytes), expected_tag.data())
        != 1)
        return std::unexpected(openssl_reason("could not set the authentication tag"));
    int tail = 0;
    // The final step writes nothing, so pointing one past the buffer's end is only a position,
    // never a write.
    if (EVP_DecryptFinal_ex(ctx.get(), out + ciphertext.size(), &tail) != 1) {
        // Unauthenticated output must not leave this function.
        sodium_memzero(plaintext.data(), static_cast<size_t>(plaintext.size()));
        // The queue is cleared so that this failure is not reported by a later openssl_reason
        // call; every cause of a mismatch gives the same text.
        ERR_clear_error();
        return std::unexpected(QStringLiteral("the authentication tag does not match"));
    }
    return plaintext;
}

}  // namespace orvik::native
