/*
 * Adapts the pocketsphinx C decoder to `RecognitionEngine` and hands decoders out through a
 * `RecognizerPool`. `load_decoder` checks three model paths, builds a configuration and a decoder
 * from them, and wraps both in a `PocketsphinxDecoder`, which frees them when destroyed. One
 * decoder is loaded at once so a broken install fails at start; the pool's factory lambda keeps
 * its own copy of the path for later loads.
 */
#include "backend/pocketsphinx_recognizer.h"

#include "backend/recognizer_pool.h"

#include <pocketsphinx.h>

namespace orvik::backend {

namespace {

class PocketsphinxDecoder final : public RecognitionEngine {
public:
    PocketsphinxDecoder(cmd_ln_t *config, ps_decoder_t *decoder) : config_(config), decoder_(decoder) {}
    // The decoder goes before the configuration it was built from.
    ~PocketsphinxDecoder() override
    {
        ps_free(decoder_);
        cmd_ln_free_r(config_);
    }
    PocketsphinxDecoder(const PocketsphinxDecoder &) = delete;
    PocketsphinxDecoder &operator=(const PocketsphinxDecoder &) = delete;

    std::expected<std::string, std::string> recognize(std::span<const std::int16_t> samples) override
    {
        // Each call is one utterance: start, feed every sample in one piece, end, then read the
        // hypothesis.
        if (ps_start_utt(decoder_) < 0)
            return std::unexpected("the recogniser could not start");
        // FALSE/TRUE: search the audio, and treat it as the whole utterance; an empty span goes
        // straight to ending it.
        if (!samples.empty() && ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, TRUE) < 0) {
            // The utterance is still ended, so the decoder is not left mid-utterance for the next
            // call.
            ps_end_utt(decoder_);
            return std::unexpected("the recogniser could not process the audio");
        }
        if (ps_end_utt(decoder_) < 0)
            return std::unexpected("the recogniser could not finish");
        const char *hypothesis = ps_get_hyp(decoder_, nullptr);
        // No hypothesis comes back as an empty string, not as an error.
        return std::string(hypothesis ? hypothesis : "");
    }

private:
    cmd_ln_t *config_;
    ps_decoder_t *decoder_;
};

std::expected<std::unique_ptr<RecognitionEngine>, std::string> load_decoder(const std::filesystem::path &model_dir)
{
    const auto acoustic = model_dir / "en-us";
    const auto language_model = model_dir / "en-us.lm.bin";
    const auto dictionary = model_dir / "cmudict-en-us.dict";
    for (const auto &file : {acoustic, language_model, dictionary}) {
        if (!std::filesystem::exists(file))
            return std::unexpected("speech model file missing: " + file.string());
    }
    // Library logging goes to /dev/null; the trailing nullptr ends the name/value list.
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-lm", language_model.c_str(),
                                   "-dict", dictionary.c_str(), "-logfn", "/dev/null", nullptr);
    if (!config)
        return std::unexpected(std::string("could not configure the speech recogniser"));
    ps_decoder_t *decoder = ps_init(config);
    if (!decoder) {
        cmd_ln_free_r(config);
        return std::unexpected("could not load the speech model from " + model_dir.string());
    }
    return std::make_unique<PocketsphinxDecoder>(config, decoder);
}

}  // namespace

std::expected<std::unique_ptr<Recognizer>, std::string>
make_pocketsphinx_recognizer(const std::filesystem::path &model_dir, std::size_t max_decoders)
{
    auto first = load_decoder(model_dir);
    if (!first)
        return std::unexpected(first.error());
    return std::make_unique<RecognizerPool>(
        "orvik-local-pocketsphinx", "en", [model_dir] { return load_decoder(model_dir); }, max_decoders,
        std::move(*first));
}

}  // namespace orvik::backend
