#pragma once

#include <cstdio>

namespace orvik::cli {

// Runs one command line; returns the process exit code. Creates the Qt
// application object itself, because what kind it needs depends on the
// command.
int run(int &argc, char **argv, std::FILE *out, std::FILE *err);

}  // namespace orvik::cli
