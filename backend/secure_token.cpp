/*
 * Produces random secrets and identifiers from OpenSSL's RAND_bytes, encodes them as lower-case
 * hex and hashes tokens with SHA-256 for storage. A failed random draw or digest throws
 * std::runtime_error instead of returning a value. constant_time_equal relies on CRYPTO_memcmp for
 * comparing secrets.
 */
#include "backend/secure_token.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace orvik::backend {

namespace {

std::vector<unsigned char> random_bytes(std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    // The cast to int means count must fit in an int; a failed draw throws instead of returning
    // the zero-filled vector.
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("the system's random source failed");
    return bytes;
}

std::string to_hex(const unsigned char *data, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, so the byte 0x3f becomes "3f".
        hex.push_back(digits[data[i] >> 4]);
        hex.push_back(digits[data[i] & 0x0f]);
    }
    return hex;
}

}  // namespace

std::string random_token()
{
    const auto bytes = random_bytes(32);
    return to_hex(bytes.data(), bytes.size());
}

std::string random_code(std::size_t length)
{
    static constexpr std::string_view alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    std::string code;
    while (code.size() < length) {
        // Rejection sampling keeps every letter equally likely.
        for (unsigned char byte : random_bytes(length)) {
            // The alphabet has 31 symbols and 256 % 31 is 8, so bytes 248 to 255 are thrown away
            // and each symbol is reached by exactly 8 byte values; when rejections leave the code
            // short, the outer loop draws another batch.
            if (byte < 256 - 256 % alphabet.size() && code.size() < length)
                code.push_back(alphabet[byte % alphabet.size()]);
        }
    }
    return code;
}

std::string random_id(std::string_view prefix)
{
    const auto bytes = random_bytes(12);
    // 12 bytes give 24 hex digits after the prefix and underscore.
    return std::string(prefix) + "_" + to_hex(bytes.data(), bytes.size());
}

std::string token_hash(std::string_view token)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(token.data(), token.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return to_hex(digest.data(), size);
}

bool constant_time_equal(std::string_view a, std::string_view b)
{
    // Lengths are compared first, and CRYPTO_memcmp runs only on equal sizes, so its timing does
    // not depend on where the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace orvik::backend
