#pragma once
// The desktop part of orvik-cli: the subcommands that need the whole native
// layer or the user interface's code (dictate, postprocess, lookup-app, and
// the commands that touch the display or the keychain). The lean front
// (front.h) hands these over by running this program in its place.

#include <cstdio>

namespace orvik::cli {

// Runs one command line; returns the process exit code. Creates the Qt
// application object itself, because what kind it needs depends on the
// command.
int run(int &argc, char **argv, std::FILE *out, std::FILE *err);

}  // namespace orvik::cli
