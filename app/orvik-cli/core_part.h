#pragma once
// orvik-cli's core part, on QtCore and the HTTP client only: `invoke`. It
// runs an upload that copies nothing itself and hands every other command
// to the desktop part, with the arguments it already read.

#include <cstdio>

namespace orvik::cli {

// Runs `orvik-cli invoke ...`; returns the exit code, or does not return
// when the desktop part takes over the process.
int run_core_part(int &argc, char **argv, std::FILE *out, std::FILE *err);

}  // namespace orvik::cli
