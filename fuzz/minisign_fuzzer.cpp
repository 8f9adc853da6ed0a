// The minisign parsers on text from the release server and the build
// configuration: the same input as a public key (two-line file or key
// line), as its base64 form, and as a signature (four lines or base64).
// Each parsed signature is then checked against a small file, as an update
// would be, with the key parsed from the input or a fixed one.
#include "src/updates/minisign.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace orvik::native;

const QString &signed_file()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("update.tar.gz"));
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly) || file.write("an update") != 9)
            std::abort();
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    auto key = parse_minisign_public_key(text);
    if (!key && key.error().isEmpty())
        std::abort();
    const auto key_base64 = parse_minisign_public_key_base64(text);
    if (!key_base64 && key_base64.error().isEmpty())
        std::abort();
    const auto signature = parse_minisign_signature(text);
    if (!signature) {
        if (signature.error().isEmpty())
            std::abort();
        return 0;
    }
    MinisignPublicKey checked_with;
    checked_with.key_id = signature->key_id;
    // A signature made by the fuzzer never matches; what counts is that the
    // check reads every field it parsed without fault.
    if (verify_minisign_file(signed_file(), checked_with, *signature))
        std::abort();
    return 0;
}
