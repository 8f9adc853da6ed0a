/*
 * Wraps the WebRTC audio processing module to clean mono microphone audio in 10 ms frames. create
 * checks the sample rate, builds and initialises the module with high-pass filtering, strong noise
 * suppression, adaptive digital gain and echo cancellation, then hands it to a VoiceProcessor
 * through the private Impl. process buffers input in pending and runs only whole frames, feeding a
 * silent far-end frame before each near-end one. flush returns the leftover samples without
 * processing them.
 */
#include "ui/core/audio/voice_processor.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

namespace orvik::ui {

struct VoiceProcessor::Impl {
    std::unique_ptr<webrtc::AudioProcessing> apm;
    // Defaults for 48 kHz; create overwrites both config and frame with values for the requested
    // rate.
    webrtc::StreamConfig config{48000, 1};
    std::size_t frame = 480;
    std::vector<float> pending;
    std::vector<float> silence;  // far-end reference: we do not know what the speakers play
};

VoiceProcessor::VoiceProcessor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VoiceProcessor::~VoiceProcessor() = default;

std::expected<std::unique_ptr<VoiceProcessor>, QString> VoiceProcessor::create(int sampleRate)
{
    // Only these four rates are accepted; 44100, for example, gives "voice processing does not
    // support 44100 Hz".
    if (sampleRate != 8000 && sampleRate != 16000 && sampleRate != 32000 && sampleRate != 48000)
        return std::unexpected(QStringLiteral("voice processing does not support %1 Hz").arg(sampleRate));
    webrtc::Config config;
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create(config));
    if (!apm)
        return std::unexpected(QStringLiteral("voice processing could not be created"));
    auto d = std::make_unique<Impl>();
    d->config = webrtc::StreamConfig(sampleRate, 1);
    // One frame is 10 ms: 48000 / 100 = 480 samples, 16000 / 100 = 160.
    d->frame = static_cast<std::size_t>(sampleRate / 100);
    // Input, output, reverse input and reverse output are all mono at the same rate, so one config
    // serves all four.
    const webrtc::ProcessingConfig processing{{d->config, d->config, d->config, d->config}};
    if (apm->Initialize(processing) != webrtc::AudioProcessing::kNoError)
        return std::unexpected(QStringLiteral("voice processing could not be initialised"));
    apm->high_pass_filter()->Enable(true);
    apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
    apm->noise_suppression()->Enable(true);
    apm->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
    // Given as a positive number: 3 asks for a level 3 dB below full scale.
    apm->gain_control()->set_target_level_dbfs(3);
    apm->gain_control()->Enable(true);
    apm->echo_cancellation()->enable_drift_compensation(false);
    apm->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression);
    apm->echo_cancellation()->Enable(true);
    d->apm = std::move(apm);
    // The far-end frame is all zeros, one frame long, and is reused for every call.
    d->silence.assign(d->frame, 0.0f);
    return std::unique_ptr<VoiceProcessor>(new VoiceProcessor(std::move(d)));
}

std::vector<float> VoiceProcessor::process(std::span<const float> samples)
{
    auto &d = *impl_;
    d.pending.insert(d.pending.end(), samples.begin(), samples.end());
    std::vector<float> out;
    // Only whole frames are processed: 1000 pending samples at 48 kHz give 2 frames, 960 output
    // samples, and 40 kept for the next call.
    const std::size_t frames = d.pending.size() / d.frame;
    out.resize(frames * d.frame);
    std::vector<float> farOut(d.frame);
    for (std::size_t f = 0; f < frames; ++f) {
        const float *far[] = {d.silence.data()};
        float *farDest[] = {farOut.data()};
        // A reverse frame goes in before each near-end frame so the echo canceller sees the two
        // streams in step.
        d.apm->ProcessReverseStream(far, d.config, d.config, farDest);
        // The delay is set again before every ProcessStream call, since each near-end frame needs
        // one.
        d.apm->set_stream_delay_ms(0);
        const float *near[] = {d.pending.data() + f * d.frame};
        float *dest[] = {out.data() + f * d.frame};
        if (d.apm->ProcessStream(near, d.config, d.config, dest) != webrtc::AudioProcessing::kNoError)
            std::copy_n(near[0], d.frame, dest[0]);  // pass the frame through rather than lose it
    }
    // Drops exactly the processed samples and keeps the remainder at the front.
    d.pending.erase(d.pending.begin(), d.pending.begin() + static_cast<std::ptrdiff_t>(frames * d.frame));
    return out;
}

std::vector<float> VoiceProcessor::flush()
{
    // Empties pending, so a second flush returns nothing.
    return std::exchange(impl_->pending, {});
}

}  // namespace orvik::ui
