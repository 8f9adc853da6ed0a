#pragma once
// The rewrite presets this backend can carry out without a language model,
// done deterministically; every other preset is answered as not available.

#include <optional>
#include <string>

namespace orvik::backend {

struct RewriteRequest {
    std::string preset_id;
    std::string text;
    std::string target_language;
    bool has_instructions = false;  // a system prompt or style profile was sent
};

struct RewriteOutcome {
    bool done = false;  // "success"; otherwise "not_implemented"
    std::string message;
    std::string transformed_text;  // when done; empty when nothing of the text is left
};

inline constexpr std::size_t tweet_limit = 280;

// The fifteen preset ids a client may send.
bool is_known_preset(const std::string &id);

RewriteOutcome rewrite_text(const RewriteRequest &request);

}  // namespace orvik::backend
