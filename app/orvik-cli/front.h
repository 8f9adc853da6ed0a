#pragma once
// The lean front of orvik-cli, linked against QtCore, QtDBus and the HTTP
// client only. It answers what needs no desktop itself (help, version, the
// requests for the running app, uploads that copy nothing) and runs the
// desktop part in its own place for everything else, so a script's call
// does not pay for loading the GUI stack.

#include <cstdio>

namespace orvik::cli {

inline constexpr char kDesktopPartName[] = "orvik-cli-desktop";

// Runs one command line; returns the exit code, or does not return when
// the desktop part takes over the process.
int run_front(int &argc, char **argv, std::FILE *out, std::FILE *err);

}  // namespace orvik::cli
