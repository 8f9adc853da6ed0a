#pragma once
// Linux installation: a whole install tree, updated by unpacking the signed
// archive beside it and exchanging the two folders in one rename.

#include "src/platform/app_installation.h"
#include "src/platform/x11/install_layout.h"

namespace orvik::platform {

class TreeInstallation final : public AppInstallation {
public:
    explicit TreeInstallation(InstallLayout layout);

    std::expected<std::unique_ptr<UpdateStaging>, QString> begin_update() override;
    std::expected<void, QString> restart() override;

    const InstallLayout &layout() const { return layout_; }

private:
    InstallLayout layout_;
};

// Staging folders are named ".<tree name>.update-<pid>-XXXXXX" beside the
// tree; this removes those left behind by processes that no longer run.
void remove_abandoned_staging(const QString &root);

}  // namespace orvik::platform
