#pragma once
// orvik-cli is three programs: a front that needs no library but libdbus,
// a core part on QtCore and the HTTP client (uploads), and a desktop part
// that links everything. Each runs the next in its own place, so a call
// loads only what it needs.

#include <cstdio>
#include <string>
#include <vector>

namespace orvik::cli {

inline constexpr char kCorePartName[] = "orvik-cli-core";
inline constexpr char kDesktopPartName[] = "orvik-cli-desktop";

// Replaces this process with the part named `part`, given `arguments` (the
// first is this program's name, kept for its messages). The parts lie in
// the private library folder of an installed tree, or beside this program
// in a build tree. Returns only on failure, with the exit code.
int hand_over(const char *part, const std::vector<std::string> &arguments, std::FILE *err);

}  // namespace orvik::cli
