#pragma once
// What orvik-cli takes, shared by its front and its parts.

#include <cstdio>

namespace orvik::cli {

// The usage of every subcommand, on `stream`; returns `code`.
int print_usage(std::FILE *stream, int code);

}  // namespace orvik::cli
