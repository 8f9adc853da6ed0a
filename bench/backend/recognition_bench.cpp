// Decode + recognise one recording, as the backend does for an upload.
// The counter real_time_factor is processing time divided by audio length.
//   backend_recognition_bench [benchmark flags] RECORDING

#include "backend/audio_decoder.h"
#include "backend/pocketsphinx_recognizer.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <sstream>

using namespace orvik::backend;

int main(int argc, char **argv)
{
    // Initialize removes the benchmark flags it recognises from argv, so argc is 2 only when
    // exactly one recording path is left.
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: backend_recognition_bench [benchmark flags] RECORDING\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();
    // The span views the bytes of `bytes`, which both registered lambdas capture by reference, so
    // that string must stay alive until RunSpecifiedBenchmarks returns.
    const std::span<const std::uint8_t> upload(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    // One decode before timing rejects an unreadable file early and gives the audio length that
    // both counters are built from.
    const auto probe = decode_audio(upload, 3600);
    if (!probe) {
        std::cerr << "cannot decode " << argv[1] << ": " << probe.error().message << "\n";
        return 1;
    }
    const double seconds = probe->seconds();
    auto recognizer = make_pocketsphinx_recognizer(ORVIK_POCKETSPHINX_MODEL_DIR);
    if (!recognizer) {
        std::cerr << recognizer.error() << "\n";
        return 1;
    }

    // Processing time per second of audio: an iteration-invariant rate of the
    // audio length, inverted.
    const auto rtf =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::RegisterBenchmark("decode",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(decode_audio(upload, 3600));
                                     // For a 10-second recording that takes 2 s per iteration, the
                                     // inverted rate reads 20 / 10 = 0.2 after 10 iterations.
                                     state.counters["real_time_factor"] = rtf;
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode_and_recognise",
                                 [&](benchmark::State &state) {
                                     std::string text;
                                     for (auto _ : state) {
                                         // Decoding runs inside the loop so that each iteration
                                         // times the whole upload path, as the backend does it.
                                         // The dereference of audio on the next line relies on the
                                         // probe above having decoded these same bytes.
                                         const auto audio = decode_audio(upload, 3600);
                                         // A failed recognition leaves an empty transcript instead
                                         // of ending the run.
                                         text = (*recognizer)->recognize(audio->samples).value_or("");
                                     }
                                     state.counters["real_time_factor"] = rtf;
                                     state.counters["audio_seconds"] = seconds;
                                     // The first 60 characters of the last transcript show in the
                                     // report, so a run that recognised nothing is visible.
                                     state.SetLabel(text.substr(0, 60));
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
