#pragma once
// Linux installation: a whole install tree, updated by unpacking the signed
// archive beside it and exchanging the two folders in one rename. Only a
// tree marked as Orvik's own is ever replaced, and the replaced one stays
// beside it (".<name>.previous") until the new version has started.

#include "src/platform/app_installation.h"
#include "src/platform/x11/install_layout.h"

#include <functional>

namespace orvik::platform {

// The file that marks a folder as an Orvik install tree, relative to it.
inline constexpr char kInstallTreeMarker[] = "lib/orvik/install-tree";

// The points an update passes on disk, in order. Whatever stops it between
// two of them (a crash, a power cut) must leave a whole version in place.
enum class InstallStep {
    Staged,        // the staging folder beside the tree exists
    Unpacked,      // the archive is unpacked in it
    Flushed,       // the new tree is marked and written to disk
    OlderRemoved,  // the version kept from the update before is gone
    Exchanged,     // the new tree is in place, the replaced one in the staging folder
    PreviousKept,  // the replaced tree waits beside the new one
    RolledBack,    // restart: the new version could not start, the previous one is back
};

class TreeInstallation final : public AppInstallation {
public:
    // `passed`, when given, is told of each step as it is reached.
    explicit TreeInstallation(InstallLayout layout, std::function<void(InstallStep)> passed = {});

    std::expected<std::unique_ptr<UpdateStaging>, QString> begin_update() override;
    std::expected<void, QString> restart() override;
    // Also removes what an install cut short left beside the tree.
    void release_previous_version() override;

    const InstallLayout &layout() const { return layout_; }

private:
    std::expected<void, QString> exec_installed_app() const;

    InstallLayout layout_;
    std::function<void(InstallStep)> passed_;
};

// Staging folders are named ".<tree name>.update-<pid>-XXXXXX" beside the
// tree; this removes those left behind by processes that no longer run.
void remove_abandoned_staging(const QString &root);

}  // namespace orvik::platform
