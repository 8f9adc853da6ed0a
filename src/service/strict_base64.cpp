#include "src/service/strict_base64.h"

#include <array>
#include <cstdint>

namespace orvik::native {
namespace {

constexpr std::uint32_t kInvalid = 0x100;

// Each byte's value as a base64 symbol, or kInvalid.
constexpr auto kSymbolValue = [] {
    std::array<std::uint32_t, 256> table{};
    table.fill(kInvalid);
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint32_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}();

bool in_alphabet(char c)
{
    return kSymbolValue[static_cast<unsigned char>(c)] != kInvalid;
}

// The decoder tells only that decoding failed; find the fault for the message.
QString describe_fault(QByteArrayView text)
{
    const qsizetype n = text.size();
    qsizetype padding_start = n;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '=') {
            if (padding_start == n)
                padding_start = i;
            continue;
        }
        if (!in_alphabet(c) || padding_start != n) {
            return QStringLiteral("Invalid symbol %1, offset %2.")
                .arg(static_cast<int>(static_cast<unsigned char>(c)))
                .arg(i);
        }
    }
    if (n % 4 != 0)
        return QStringLiteral("Invalid input length.");
    if (n - padding_start > 2)
        return QStringLiteral("Invalid padding.");
    const qsizetype last = padding_start - 1;
    return QStringLiteral("Invalid last symbol %1, offset %2.")
        .arg(static_cast<int>(static_cast<unsigned char>(text[last])))
        .arg(last);
}

}  // namespace

std::expected<QByteArray, QString> decode_base64_strict(const QByteArray &text)
{
    // Recordings cross the bridge as base64, so this runs on every upload;
    // a table decoder is several times faster than Qt's and libsodium's
    // (constant-time) decoders and checks canonical form on the way.
    const qsizetype n = text.size();
    if (n == 0)
        return QByteArray();
    if (n % 4 != 0)
        return std::unexpected(describe_fault(text));
    const qsizetype padding = text.endsWith("==") ? 2 : text.endsWith('=') ? 1 : 0;
    QByteArray out(n / 4 * 3 - padding, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const unsigned char *>(text.constData());
    auto *to = reinterpret_cast<unsigned char *>(out.data());
    const qsizetype full = padding == 0 ? n : n - 4;
    for (qsizetype i = 0; i < full; i += 4, to += 3) {
        const std::uint32_t a = kSymbolValue[in[i]], b = kSymbolValue[in[i + 1]], c = kSymbolValue[in[i + 2]],
                            d = kSymbolValue[in[i + 3]];
        if ((a | b | c | d) & kInvalid)
            return std::unexpected(describe_fault(text));
        const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
        to[0] = static_cast<unsigned char>(v >> 16);
        to[1] = static_cast<unsigned char>(v >> 8);
        to[2] = static_cast<unsigned char>(v);
    }
    if (padding > 0) {
        const std::uint32_t a = kSymbolValue[in[full]], b = kSymbolValue[in[full + 1]];
        const std::uint32_t c = padding == 1 ? kSymbolValue[in[full + 2]] : 0;
        // The bits after the last whole byte must be zero.
        const bool trailing_bits = padding == 2 ? (b & 0x0f) != 0 : (c & 0x03) != 0;
        if ((a | b | c) & kInvalid || trailing_bits)
            return std::unexpected(describe_fault(text));
        const std::uint32_t v = a << 18 | b << 12 | c << 6;
        to[0] = static_cast<unsigned char>(v >> 16);
        if (padding == 1)
            to[1] = static_cast<unsigned char>(v >> 8);
    }
    return out;
}

}  // namespace orvik::native
