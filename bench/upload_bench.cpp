// Client-side cost of an upload before the network: base64 decoding of the
// recording plus building the multipart form.

#include "src/service/transcription_request.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace orvik::native;

namespace {

// fillRange fills bytes/4 words, so only sizes divisible by 4 are filled completely. All three
// registered sizes qualify, for example 105 × 1024 = 107,520.
TranscriptionArgs args_with_audio(qsizetype bytes)
{
    QByteArray audio(bytes, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(audio.data()), bytes / 4);
    TranscriptionArgs args;
    args.audio_base64 = audio.toBase64();
    args.mime_type = QStringLiteral("audio/webm;codecs=opus");
    args.mode = QStringLiteral("dictation");
    args.target_language = QStringLiteral("en");
    args.backend_url = QStringLiteral("https://api.example.com/");
    args.auth_token = QStringLiteral("token");
    args.custom_dictionary = QStringLiteral("Orvik, Qt");
    args.store_history = true;
    return args;
}

void BM_DecodeAndBuildForm(benchmark::State &state)
{
    // The arguments are built once, outside the loop, so only base64 decoding and form building
    // are timed.
    const auto args = args_with_audio(state.range(0));
    for (auto _ : state) {
        auto upload = build_transcription_upload(args);
        benchmark::DoNotOptimize(upload);
    }
    // Throughput is counted in raw audio bytes, not in the base64 text, which is about 4/3 as
    // long.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// About 105 KiB, 1 MiB and 10 MiB of audio.
BENCHMARK(BM_DecodeAndBuildForm)->Arg(105 * 1024)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
