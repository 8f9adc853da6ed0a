#pragma once
// The installed application as the updater sees it: where a downloaded
// update may wait, how it replaces the installation, and how the process
// starts again as the new version.

#include <QString>

#include <expected>
#include <memory>

namespace orvik::platform {

// One update on its way in: a private folder beside the installation that
// holds the download. Destroying it removes the folder and all it holds.
class UpdateStaging {
public:
    virtual ~UpdateStaging() = default;

    // Where the downloaded archive is to be written.
    virtual QString archive_path() const = 0;

    // Replaces the installed application with the archive's contents. Call
    // it only for an archive whose signature was verified. A failure or an
    // interruption leaves the current version installed and runnable; after
    // success the replaced version is kept until the new one has started.
    virtual std::expected<void, QString> install() = 0;
};

class AppInstallation {
public:
    virtual ~AppInstallation() = default;

    // Fails, before anything is downloaded, when updates cannot be installed
    // where the application lives.
    virtual std::expected<std::unique_ptr<UpdateStaging>, QString> begin_update() = 0;

    // Ends this process and starts the installed application in its place;
    // when a freshly installed version cannot be started, the version it
    // replaced is put back and started instead. Returns only when neither
    // could be started.
    virtual std::expected<void, QString> restart() = 0;

    // The running version has started: the version an update replaced is no
    // longer needed to fall back on, nor anything an interrupted install
    // left behind.
    virtual void release_previous_version() = 0;
};

// The installation this process was started from. It is located on the
// first call, so call it early: an update may move the running files away.
std::expected<std::shared_ptr<AppInstallation>, QString> running_installation();

}  // namespace orvik::platform
