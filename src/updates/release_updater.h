#pragma once
// The updater against a release server: a JSON manifest, archives signed
// with minisign, installed through the platform's installation.

#include "src/platform/app_installation.h"
#include "src/updates/minisign.h"
#include "src/updates/update_config.h"
#include "src/updates/updater.h"
#include "src/updates/version.h"

#include <QUrl>

#include <atomic>

namespace orvik::native {

using InstallationOrError = std::expected<std::shared_ptr<platform::AppInstallation>, QString>;

class ReleaseUpdater final : public Updater {
public:
    // Fails when the configuration is missing or unusable. `cancel`, when
    // given, aborts transfers once it turns true.
    static std::expected<std::unique_ptr<ReleaseUpdater>, QString>
    create(const UpdaterConfig &config, const InstallationOrError &installation, const QString &current_version,
           std::shared_ptr<const std::atomic_bool> cancel = {});

    std::expected<std::optional<Release>, QString> check() override;
    std::expected<void, QString> download_and_install(const Release &release,
                                                      const DownloadProgress &progress) override;

private:
    ReleaseUpdater(QUrl endpoint, MinisignPublicKey key, std::shared_ptr<platform::AppInstallation> installation,
                   Version current, std::shared_ptr<const std::atomic_bool> cancel);

    QUrl endpoint_;
    MinisignPublicKey key_;
    std::shared_ptr<platform::AppInstallation> installation_;
    Version current_;
    std::shared_ptr<const std::atomic_bool> cancel_;
};

// The updater of this process: the configuration in force and the
// installation it runs from. `cancel` as above.
UpdaterSource system_updater_source(std::shared_ptr<const std::atomic_bool> cancel = {});

}  // namespace orvik::native
