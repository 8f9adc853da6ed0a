#pragma once
// The offline US English recogniser (pocketsphinx 0.8 and its acoustic and
// language models). A decoder instance is not thread-safe, so recognitions
// share a small pool of decoders, each with its own copy of the models.

#include "backend/recognizer.h"

#include <cstddef>
#include <filesystem>
#include <memory>

namespace orvik::backend {

// Two recognitions at once, so a short recording need not wait for a long
// one; each decoder holds its own copy of the models (about 120 MB).
inline constexpr std::size_t default_decoder_count = 2;

// Loads the first decoder at once (so a missing model shows at start-up);
// further ones as recognitions overlap, up to `max_decoders`.
std::expected<std::unique_ptr<Recognizer>, std::string>
make_pocketsphinx_recognizer(const std::filesystem::path &model_dir, std::size_t max_decoders = default_decoder_count);

}  // namespace orvik::backend
