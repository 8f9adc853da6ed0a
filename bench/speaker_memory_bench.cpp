// The speaker-memory backup commands in process. Both are dominated by the
// Argon2id key derivation, measured on its own as the baseline.
//
// Runs against a private temporary data directory: the benchmark exports
// and imports profiles, and must never read or replace the user's own.

#include "src/data/backup_crypto.h"
#include "src/data/speaker_memory_backup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace orvik::native;

namespace {

QString g_profile_path;

// The default empty profile (no file), or a profile of the given size.
void prepare_profile(qsizetype bytes)
{
    QFile::remove(g_profile_path);
    if (bytes == 0)
        return;
    QByteArray entries = R"({"enabled":true,"entries":[")";
    entries.append(QByteArray(bytes - entries.size() - 3, 'a')).append("\"]}");
    QFile file(g_profile_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entries) != entries.size())
        std::abort();
}

void BM_Argon2idBaseline(benchmark::State &state)
{
    const QByteArray passphrase = "correct horse battery";
    const QByteArray salt(16, '\x5a');
    for (auto _ : state) {
        BackupKey key;
        if (!derive_backup_key(passphrase, salt, key))
            state.SkipWithError("derivation failed");
        benchmark::DoNotOptimize(key.data());
    }
}

void BM_SpeakerMemoryExport(benchmark::State &state)
{
    prepare_profile(state.range(0));
    for (auto _ : state) {
        auto blob = speaker_memory_export(QStringLiteral("correct horse battery"));
        if (!blob)
            state.SkipWithError(qPrintable(blob.error()));
        benchmark::DoNotOptimize(blob);
    }
}

void BM_SpeakerMemoryImport(benchmark::State &state)
{
    prepare_profile(state.range(0));
    const auto blob = speaker_memory_export(QStringLiteral("correct horse battery"));
    if (!blob) {
        state.SkipWithError(qPrintable(blob.error()));
        return;
    }
    const QString code = (*blob)[QStringLiteral("bytesBase64")].toString();
    for (auto _ : state) {
        auto imported = speaker_memory_import(code, QStringLiteral("correct horse battery"));
        if (!imported)
            state.SkipWithError(qPrintable(imported.error()));
    }
}

BENCHMARK(BM_Argon2idBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: no file, the 30-byte default profile; 1 MiB: a large one.
BENCHMARK(BM_SpeakerMemoryExport)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpeakerMemoryImport)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    auto path = speaker_memory_path();
    if (!path) {
        std::fprintf(stderr, "%s\n", qPrintable(path.error()));
        return 1;
    }
    g_profile_path = *path;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
