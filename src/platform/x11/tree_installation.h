#pragma once
// Linux installation: a whole install tree, updated by unpacking the signed
// archive beside it and exchanging the two folders in one rename. Only a
// tree marked as Orvik's own is ever replaced, and the replaced one stays
// beside it (".<name>.previous") until the new version has started.

#include "src/platform/app_installation.h"
#include "src/platform/x11/install_layout.h"

namespace orvik::platform {

// The file that marks a folder as an Orvik install tree, relative to it.
inline constexpr char kInstallTreeMarker[] = "lib/orvik/install-tree";

class TreeInstallation final : public AppInstallation {
public:
    explicit TreeInstallation(InstallLayout layout);

    std::expected<std::unique_ptr<UpdateStaging>, QString> begin_update() override;
    std::expected<void, QString> restart() override;
    void release_previous_version() override;

    const InstallLayout &layout() const { return layout_; }

private:
    std::expected<void, QString> exec_installed_app() const;

    InstallLayout layout_;
};

// Staging folders are named ".<tree name>.update-<pid>-XXXXXX" beside the
// tree; this removes those left behind by processes that no longer run.
void remove_abandoned_staging(const QString &root);

}  // namespace orvik::platform
