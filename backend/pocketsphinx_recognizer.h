#pragma once
// The offline US English recogniser (pocketsphinx 0.8 and its acoustic and
// language models). The model loads once; one decoder is shared under a lock
// because a decoder instance is not thread-safe.

#include "backend/recognizer.h"

#include <filesystem>
#include <memory>

namespace orvik::backend {

std::expected<std::unique_ptr<Recognizer>, std::string>
make_pocketsphinx_recognizer(const std::filesystem::path &model_dir);

}  // namespace orvik::backend
