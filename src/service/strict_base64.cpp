#include "src/service/strict_base64.h"


namespace orvik::native {
namespace {

bool in_alphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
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
    if (text.isEmpty())
        return QByteArray();
    // Qt's decoder is fast but lenient (it takes missing padding and stray
    // trailing bits); the length, padding and last-symbol checks make it
    // canonical.
    if (text.size() % 4 != 0)
        return std::unexpected(describe_fault(text));
    const qsizetype padding = text.endsWith("==") ? 2 : text.endsWith('=') ? 1 : 0;
    if (padding > 0) {
        const char last = text[text.size() - padding - 1];
        const int value = last >= 'A' && last <= 'Z'   ? last - 'A'
                          : last >= 'a' && last <= 'z' ? last - 'a' + 26
                          : last >= '0' && last <= '9' ? last - '0' + 52
                          : last == '+'                ? 62
                                                       : 63;
        const int unused_bits = padding == 2 ? 0x0f : 0x03;
        if (value & unused_bits)
            return std::unexpected(describe_fault(text));
    }
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.size() != text.size() / 4 * 3 - padding)
        return std::unexpected(describe_fault(text));
    return std::move(result.decoded);
}

}  // namespace orvik::native
