// extract_tar_gz on an update archive. Each input is unpacked into a fresh
// folder nested a few levels inside a sandbox; afterwards nothing may exist
// in the sandbox outside that folder, and no path the archive names outside
// it (absolute entry names, link targets, "..") may have appeared. The
// sandbox is cleared after every input. Run as root, the target first
// becomes nobody, so that an escape it finds cannot overwrite system files.
#include "src/platform/x11/tar_archive.h"

#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every path outside `target` that an entry of the archive names or points
// at, lexically resolved against the folder the entry would land in.
std::vector<fs::path> named_outside(const fs::path &archive_path, const fs::path &target)
{
    std::vector<fs::path> paths;
    archive *reader = archive_read_new();
    archive_read_support_filter_gzip(reader);
    archive_read_support_format_tar(reader);
    if (archive_read_open_filename(reader, archive_path.c_str(), 1 << 16) == ARCHIVE_OK) {
        archive_entry *entry = nullptr;
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            const char *name = archive_entry_pathname(entry);
            if (!name)
                continue;
            const fs::path where = (target / name).lexically_normal();
            for (const char *link : {archive_entry_symlink(entry), archive_entry_hardlink(entry)}) {
                if (link)
                    paths.push_back((where.parent_path() / link).lexically_normal());
            }
            paths.push_back(where);
            paths.push_back(fs::path(name).lexically_normal());
        }
    }
    archive_read_free(reader);
    std::vector<fs::path> outside;
    for (const fs::path &p : paths) {
        const auto [end, _] = std::ranges::mismatch(target, p);
        if (p.is_absolute() && end != target.end())
            outside.push_back(p);
    }
    return outside;
}

bool exists_no_follow(const fs::path &p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Folders unpacked without write or search permission would stop removal.
void clear(const fs::path &root)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        std::perror("tar_archive: could not give up root");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir sandbox_dir;
    const fs::path sandbox = sandbox_dir.path().toStdString();
    const fs::path archive_path = sandbox / "update.tar.gz";
    const fs::path nest = sandbox / "a" / "b";
    const fs::path target = nest / "install";
    fs::create_directories(target);
    {
        std::ofstream out(archive_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }

    std::set<fs::path> absent_before;
    for (const fs::path &p : named_outside(archive_path, target)) {
        if (!exists_no_follow(p))
            absent_before.insert(p);
    }

    const auto extracted = orvik::platform::extract_tar_gz(QString::fromStdString(archive_path.string()),
                                                           QString::fromStdString(target.string()));
    if (!extracted && extracted.error().isEmpty())
        std::abort();

    for (const fs::path &p : absent_before) {
        if (exists_no_follow(p)) {
            std::fprintf(stderr, "tar_archive: the archive wrote %s, outside the install folder\n", p.c_str());
            std::abort();
        }
    }
    // Only the archive, the nest and the install folder itself may be in the sandbox.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(sandbox, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path &p = it->path();
        if (p == archive_path || p == sandbox / "a" || p == nest || p == target) {
            continue;
        }
        const auto [end, _] = std::ranges::mismatch(target, p);
        if (end != target.end()) {
            std::fprintf(stderr, "tar_archive: the archive wrote %s, outside the install folder\n", p.c_str());
            std::abort();
        }
        it.disable_recursion_pending();
    }
    if (!fs::is_directory(fs::symlink_status(target))) {
        std::fprintf(stderr, "tar_archive: the install folder itself was replaced\n");
        std::abort();
    }
    clear(sandbox / "a");
    fs::remove(archive_path, ec);
    return 0;
}
