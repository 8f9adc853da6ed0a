#pragma once
// The updater facility: asks the release server for a newer version and
// puts a downloaded, signature-checked archive in place of the running app.
// Commands and the launch-time task reach it only through this interface.

#include "src/updates/release_manifest.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace orvik::native {

// Told about each received piece of the archive: its length and the archive
// size the server announced, if it did.
using DownloadProgress = std::function<void(std::int64_t chunk_length, std::optional<std::int64_t> total)>;

class Updater {
public:
    virtual ~Updater() = default;

    // A release newer than the running version, or nothing when there is
    // none. Failures describe what went wrong.
    virtual std::expected<std::optional<Release>, QString> check() = 0;

    // Downloads the release's archive, verifies its signature and installs
    // it; the new version runs after a restart. Nothing unverified is ever
    // installed.
    virtual std::expected<void, QString> download_and_install(const Release &release,
                                                              const DownloadProgress &progress) = 0;
};

// Obtains the updater. Fails when this build cannot update itself; when the
// reason is missing configuration the text names the missing "endpoint" or
// "pubkey".
using UpdaterSource = std::function<std::expected<std::unique_ptr<Updater>, QString>()>;

// Ends the process and starts the installed app again; returns only on failure.
using RestartAction = std::function<std::expected<void, QString>()>;

}  // namespace orvik::native
