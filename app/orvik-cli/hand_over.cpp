/*
 * Locates a named orvik-cli part relative to the running program and replaces the current process
 * with it, flushing stdio first; execv returns only on failure, which is reported with errno.
 */
#include "app/orvik-cli/hand_over.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace orvik::cli {
namespace {

std::optional<std::filesystem::path> find_part(const char *part)
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    const auto dir = self.parent_path();
    // The installed layout comes first (../lib/orvik/PART), then the build tree (the same folder);
    // a candidate must be executable.
    for (const auto &candidate : {dir.parent_path() / "lib" / "orvik" / part, dir / part}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

}  // namespace

int hand_over(const char *part, const std::vector<std::string> &arguments, std::FILE *err)
{
    const auto path = find_part(part);
    if (!path) {
        std::fprintf(err, "orvik-cli: %s is missing beside this program\n", part);
        return 1;
    }
    // The pointers borrow the strings in `arguments`, which stay alive until execv.
    std::vector<char *> argv;
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    ::execv(path->c_str(), argv.data());
    std::fprintf(err, "orvik-cli: could not run %s: %s\n", path->c_str(), std::strerror(errno));
    return 1;
}

}  // namespace orvik::cli
