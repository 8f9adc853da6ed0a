#include "src/service/strict_base64.h"

#include <sodium.h>

namespace orvik::native {
namespace {

bool in_alphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// libsodium tells only that decoding failed; find the fault for the message.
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

std::expected<QByteArray, QString> decode_base64_strict(QByteArrayView text)
{
    if (text.isEmpty())
        return QByteArray();
    if (sodium_init() < 0)
        return std::unexpected(QStringLiteral("base64 decoder is unavailable"));
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    size_t written = 0;
    const char *end = nullptr;
    const int rc = sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), static_cast<size_t>(out.size()),
                                     text.data(), static_cast<size_t>(text.size()), nullptr, &written, &end,
                                     sodium_base64_VARIANT_ORIGINAL);
    if (rc != 0 || end != text.data() + text.size())
        return std::unexpected(describe_fault(text));
    out.truncate(static_cast<qsizetype>(written));
    return out;
}

}  // namespace orvik::native
