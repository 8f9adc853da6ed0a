// Signature check of a 50 MB update archive, against reading the same file
// once (the floor any check of the whole file has to pay).

#include "src/updates/minisign.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sodium.h>

using namespace orvik::native;

namespace {

// 50 MiB, or 52,428,800 bytes. Both benchmarks report throughput from this size, because each
// iteration reads or verifies the whole file once.
constexpr qsizetype kArchiveBytes = 50 * 1024 * 1024;

// Holds the file and the key material that both benchmarks share. It is built once through
// archive(), so writing 50 MiB and signing it stay outside every timed loop, and dir deletes the
// file when the instance is destroyed at exit.
struct SignedArchive {
    QTemporaryDir dir;
    QString path;
    MinisignPublicKey key;
    MinisignSignature signature;

    SignedArchive()
    {
        if (sodium_init() < 0)
            std::abort();
        path = dir.filePath(QStringLiteral("update.tar.gz"));
        // fillRange writes size/4 32-bit words. That fills every byte because 52,428,800 is
        // divisible by 4, and the fixed seed 5 gives the same content on each run.
        QByteArray content(kArchiveBytes, Qt::Uninitialized);
        QRandomGenerator generator(5);
        generator.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            std::abort();
        file.close();

        unsigned char secret[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(key.key.data(), secret);
        randombytes_buf(key.key_id.data(), key.key_id.size());
        // The file's bytes are not signed directly. crypto_generichash (BLAKE2b) at its largest
        // output, 64 bytes, produces a digest of the whole file, and the key signs that digest.
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(content.constData()),
                           content.size(), nullptr, 0);
        signature.key_id = key.key_id;
        crypto_sign_detached(signature.signature.data(), nullptr, digest, sizeof digest, secret);
        signature.trusted_comment = "timestamp:0\tfile:update.tar.gz";
        // The global signature covers the 64-byte file signature followed by the trusted comment,
        // so verification also checks that the comment belongs to that signature.
        QByteArray global(reinterpret_cast<const char *>(signature.signature.data()), 64);
        global += signature.trusted_comment;
        crypto_sign_detached(signature.global_signature.data(), nullptr,
                             reinterpret_cast<const unsigned char *>(global.constData()), global.size(), secret);
    }
};

// A function-local static, so the archive is built on the first call from either benchmark, and
// C++ makes that initialisation thread-safe.
SignedArchive &archive()
{
    static SignedArchive instance;
    return instance;
}

void BM_ReadArchiveOnce(benchmark::State &state)
{
    const QString path = archive().path;
    // A single 64 KiB buffer is reused for every read, so the loop times only file reading and
    // never allocation.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        while (file.read(buffer.data(), buffer.size()) > 0)
            benchmark::DoNotOptimize(buffer.data());
    }
    // The byte count lets the library report MB/s, which sets the pure read cost beside the
    // verification's.
    state.SetBytesProcessed(state.iterations() * kArchiveBytes);
}
BENCHMARK(BM_ReadArchiveOnce)->Unit(benchmark::kMillisecond);

void BM_VerifyArchive50MB(benchmark::State &state)
{
    auto &a = archive();
    for (auto _ : state) {
        auto verified = verify_minisign_file(a.path, a.key, a.signature);
        if (!verified)
            state.SkipWithError(qPrintable(verified.error()));
    }
    state.SetBytesProcessed(state.iterations() * kArchiveBytes);
}
BENCHMARK(BM_VerifyArchive50MB)->Unit(benchmark::kMillisecond);

}  // namespace
