// The recording pipeline's budgets: the work between the user's stop and
// the upload starting, and the CPU the live pipeline takes while recording.

#include "src/service/transcription_request.h"
#include "ui/core/audio/voice_processor.h"
#include "ui/core/audio/webm_opus_encoder.h"
#include "ui/core/service/transcription.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace orvik;

namespace {

// Speech-like test signal: a few harmonics with noise, at 48 kHz.
std::vector<float> voiceLike(std::size_t count)
{
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
        out[i] = static_cast<float>(envelope * 0.2 *
                                    (std::sin(2 * M_PI * 180 * t) + 0.5 * std::sin(2 * M_PI * 360 * t) +
                                     0.25 * std::sin(2 * M_PI * 720 * t))) +
                 noise(rng);
    }
    return out;
}

// Stop → upload start for 30 s of speech: closing the WebM file, base64 for
// the bridge, and the native side's decoding and form building.
void BM_StopToUploadStart30s(benchmark::State &state)
{
    const std::vector<float> audio = voiceLike(48000 * 30);
    for (auto _ : state) {
        state.PauseTiming();
        auto encoder = *ui::WebmOpusEncoder::create(48000);
        for (std::size_t at = 0; at < audio.size(); at += 960)
            (void)encoder->push(
                std::span<const float>(audio).subspan(at, std::min<std::size_t>(960, audio.size() - at)));
        state.ResumeTiming();

        auto webm = encoder->finish();
        ui::TranscriptionRequest request;
        request.blob = {*webm, QStringLiteral("audio/webm;codecs=opus")};
        request.mode = QStringLiteral("clean");
        request.targetLanguage = QStringLiteral("en");
        request.backendUrl = QStringLiteral("http://127.0.0.1:8787");
        const QJsonObject args = ui::transcriptionCommandArgs(request);
        native::TranscriptionArgs native_args;
        native_args.audio_base64 = args.value("audioBase64").toString().toLatin1();
        native_args.mime_type = args.value("mimeType").toString();
        native_args.mode = args.value("mode").toString();
        native_args.target_language = args.value("targetLanguage").toString();
        native_args.backend_url = args.value("backendUrl").toString();
        auto upload = native::build_transcription_upload(native_args);
        benchmark::DoNotOptimize(upload);
    }
}
BENCHMARK(BM_StopToUploadStart30s)->Unit(benchmark::kMillisecond)->Iterations(10);

// CPU per second of recorded audio for voice processing plus Opus encoding;
// divide by 1 s for the share of one core.
void BM_LivePipelinePerAudioSecond(benchmark::State &state)
{
    const std::vector<float> second = voiceLike(48000);
    auto processor = *ui::VoiceProcessor::create(48000);
    auto encoder = *ui::WebmOpusEncoder::create(48000);
    for (auto _ : state) {
        for (std::size_t at = 0; at < second.size(); at += 480) {
            const auto clean = processor->process(std::span<const float>(second).subspan(at, 480));
            (void)encoder->push(clean);
        }
    }
    state.counters["core_share_percent"] = benchmark::Counter(
        100.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LivePipelinePerAudioSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
