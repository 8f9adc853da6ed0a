/*
 * Implements Updater against a release server. create validates the configuration once and builds
 * the updater. check fetches the manifest, at most 1 MiB of it, and returns a Release only when
 * its version is newer than the running one. download_and_install streams the archive into the
 * installation's staging area, verifies the minisign signature over the file on disk, checks that
 * the signed trusted comment names this version and file, and only then installs. Both transfers
 * go through one HTTP client that is created on first use and shared by the whole process, and
 * both stop when the optional cancel flag turns true.
 */
#include "src/updates/release_updater.h"

#include "src/lib/app_identity.h"
#include "src/service/http_client.h"
#include "src/updates/signed_release.h"

#include <QFile>

#include <mutex>

namespace orvik::native {
namespace {

// Archives can be large and links slow, so there is no limit on the whole
// transfer; a connection that stalls for a minute is given up instead.
std::expected<HttpClient *, QString> updater_http_client()
{
    // Function-local statics give the process a single client. A failed create leaves it null, so
    // a later call tries again. Callers get a raw pointer that the static keeps owning.
    static std::mutex mutex;
    static std::unique_ptr<HttpClient> client;
    std::lock_guard lock(mutex);
    if (!client) {
        // The stall rule is the low-speed pair: a transfer running below 1 byte per second for 60
        // seconds is abandoned.
        auto created = HttpClient::create(HttpClientSettings{
            .total_timeout_s = 0,
            .connect_timeout_s = 30,
            .idle_connection_s = 90,
            .low_speed_limit_bytes = 1,
            .low_speed_time_s = 60,
        });
        if (!created)
            return std::unexpected(created.error());
        client = std::move(*created);
    }
    return client.get();
}

bool is_loopback(const QString &host)
{
    // Only these exact host spellings count as this machine; any other loopback address is treated
    // as remote and needs HTTPS.
    return host == QLatin1StringView("localhost") || host == QLatin1StringView("127.0.0.1") ||
           host == QLatin1StringView("::1");
}

// Update metadata decides what gets installed, so it travels over HTTPS;
// plain HTTP is accepted only on this machine (local release servers).
bool acceptable_address(const QUrl &url)
{
    // A host-less URL such as "latest.json" on its own is refused. The scheme is lowered first, so
    // "HTTPS" also passes.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1StringView("https") || (scheme == QLatin1StringView("http") && is_loopback(url.host()));
}

bool success(long status)
{
    // Only 2xx counts as success; any other status, including 3xx, is reported as a failure.
    return status >= 200 && status < 300;
}

}  // namespace

ReleaseUpdater::ReleaseUpdater(QUrl endpoint, MinisignPublicKey key,
                               std::shared_ptr<platform::AppInstallation> installation, Version current,
                               std::shared_ptr<const std::atomic_bool> cancel)
    : endpoint_(std::move(endpoint)), key_(key), installation_(std::move(installation)), current_(std::move(current)),
      cancel_(std::move(cancel))
{
}

std::expected<std::unique_ptr<ReleaseUpdater>, QString>
ReleaseUpdater::create(const UpdaterConfig &config, const InstallationOrError &installation,
                       const QString &current_version, std::shared_ptr<const std::atomic_bool> cancel)
{
    // The checks run in order and the first failure is the one reported. The words "endpoint" and
    // "pubkey" in these two messages are what update_commands matches to report an unconfigured
    // build, so rewording them changes that result.
    if (config.endpoint.isEmpty())
        return std::unexpected(QStringLiteral("updates are not configured: this build has no update endpoint"));
    if (config.pubkey.isEmpty())
        return std::unexpected(QStringLiteral("updates are not configured: this build has no update pubkey"));
    // In strict mode malformed text gives an invalid QUrl, which acceptable_address then rejects.
    const QUrl endpoint(config.endpoint, QUrl::StrictMode);
    if (!acceptable_address(endpoint))
        return std::unexpected(
            QStringLiteral("the update server address is not an HTTPS URL: %1").arg(config.endpoint));
    auto key = parse_minisign_public_key_base64(config.pubkey.toLatin1());
    if (!key)
        return std::unexpected(QStringLiteral("the update public key is not a minisign key: ") + key.error());
    auto current = parse_version(current_version);
    if (!current)
        return std::unexpected(QStringLiteral("the running version is unreadable: ") + current.error());
    // The installation is checked last, so a missing configuration is reported even when the
    // installation could not be located either.
    if (!installation)
        return std::unexpected(QStringLiteral("the installed application could not be located: ") +
                               installation.error());
    // The constructor is private, so std::make_unique cannot reach it and new is used here.
    return std::unique_ptr<ReleaseUpdater>(
        new ReleaseUpdater(endpoint, *key, *installation, std::move(*current), std::move(cancel)));
}

std::expected<std::optional<Release>, QString> ReleaseUpdater::check()
{
    auto client = updater_http_client();
    if (!client)
        return std::unexpected(QStringLiteral("Could not create HTTP client: ") + client.error());

    // A manifest is a few hundred bytes; a server that sends more is not
    // one to believe, and is not held in memory.
    constexpr qsizetype kMaxManifestBytes = 1024 * 1024;
    QByteArray body;
    bool too_large = false;
    auto reply = (*client)->get_streamed(
        endpoint_.toEncoded(), {"Accept: application/json"},
        [&body, &too_large](const StreamedReply &, QByteArrayView chunk) {
            // Recomputed for each chunk; once it is true the callback returns false and the
            // transfer stops. Example: with 1,048,000 bytes held, a 1,000-byte chunk makes
            // 1,049,000, which is more than 1,048,576, so the chunk is dropped.
            too_large = body.size() + chunk.size() > kMaxManifestBytes;
            if (!too_large)
                body.append(chunk);
            return !too_large;
        },
        cancel_.get());
    // Tested before the reply, so the size is what gets reported, whatever error the client makes
    // of the abort.
    if (too_large)
        return std::unexpected(QStringLiteral("Release manifest request failed: the manifest is larger than 1 MiB"));
    if (!reply)
        return std::unexpected(QStringLiteral("Release manifest request failed: ") + reply.error());
    if (!success(reply->status))
        return std::unexpected(QStringLiteral("Release manifest request failed with status: %1").arg(reply->status));

    auto release = parse_release_manifest(body);
    if (!release)
        return std::unexpected(release.error());
    auto offered = parse_version(release->version);
    if (!offered)
        return std::unexpected(QStringLiteral("the release manifest offers an unreadable version: ") + offered.error());
    // An equal or older offer means no update. Only a newer one needs a download entry, which is
    // why the entry is checked after this.
    if (*offered <= current_)
        return std::nullopt;
    if (!release->download)
        return std::unexpected(
            QStringLiteral("the release manifest has no download for %1").arg(manifest_platform_key()));
    return release;
}

std::expected<void, QString> ReleaseUpdater::download_and_install(const Release &release,
                                                                  const DownloadProgress &progress)
{
    if (!release.download)
        return std::unexpected(QStringLiteral("the release has no download"));
    // Parsed before any network traffic or staging, so an unreadable signature costs no download.
    auto signature = parse_minisign_signature(release.download->signature.toUtf8());
    if (!signature)
        return std::unexpected(QStringLiteral("the update signature is unreadable: ") + signature.error());
    // Manifests may name the archive relative to themselves.
    const QUrl url = endpoint_.resolved(QUrl(release.download->url));
    if (!acceptable_address(url))
        return std::unexpected(
            QStringLiteral("the update archive address is not an HTTPS URL: %1").arg(release.download->url));
    auto client = updater_http_client();
    if (!client)
        return std::unexpected(QStringLiteral("Could not create HTTP client: ") + client.error());

    auto staging = installation_->begin_update();
    if (!staging)
        return std::unexpected(staging.error());
    // Opening WriteOnly truncates whatever the staging area already held at this path.
    QFile archive((*staging)->archive_path());
    if (!archive.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("could not save the download: ") + archive.errorString());

    bool write_failed = false;
    auto reply = (*client)->get_streamed(
        url.toEncoded(), {},
        [&](const StreamedReply &head, QByteArrayView chunk) {
            // Each chunk goes straight to disk. A short write stops the transfer, and the flag
            // lets the file's error be reported instead of the client's abort.
            if (archive.write(chunk.data(), chunk.size()) != chunk.size()) {
                write_failed = true;
                return false;
            }
            // The callback receives each chunk's length and the declared total, which may be
            // absent.
            if (progress)
                progress(chunk.size(), head.content_length);
            return true;
        },
        cancel_.get());
    if (write_failed)
        return std::unexpected(QStringLiteral("could not save the download: ") + archive.errorString());
    if (!reply)
        return std::unexpected(QStringLiteral("Download request failed: ") + reply.error());
    if (!success(reply->status))
        return std::unexpected(QStringLiteral("Download request failed with status: %1").arg(reply->status));
    // The flush comes before close so that a failed final write is reported. The close comes
    // before verification so that it reads the complete file.
    if (!archive.flush())
        return std::unexpected(QStringLiteral("could not save the download: ") + archive.errorString());
    archive.close();

    // The signature is verified over the bytes on disk, the same file that install then uses.
    if (auto verified = verify_minisign_file(archive.fileName(), key_, *signature); !verified)
        return std::unexpected(QStringLiteral("the update is not signed by the trusted key: ") + verified.error());
    // The comment is trusted only now that its signature has been checked.
    if (auto vouched = check_signed_release(signature->trusted_comment, release.version, url.fileName()); !vouched)
        return std::unexpected(vouched.error());
    return (*staging)->install();
}

UpdaterSource system_updater_source(std::shared_ptr<const std::atomic_bool> cancel)
{
    // Located now: once an update is installed the running files have moved.
    auto installation = platform::running_installation();
    // Each call builds a fresh updater with updater_config() read again, while the installation
    // captured above stays fixed.
    return [installation, cancel]() -> std::expected<std::unique_ptr<Updater>, QString> {
        auto updater = ReleaseUpdater::create(updater_config(), installation, QString::fromLatin1(kVersion), cancel);
        if (!updater)
            return std::unexpected(updater.error());
        return std::unique_ptr<Updater>(std::move(*updater));
    };
}

}  // namespace orvik::native
