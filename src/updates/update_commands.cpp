/*
 * Implements the update commands on top of an UpdateServices pair. check_for_update and
 * install_update each obtain a fresh updater from the factory and run a check. install_update then
 * downloads and installs what that check found, forwarding progress payloads chosen by
 * InstallProgress. register_update_commands moves the services into one shared const object, which
 * every registered command captures.
 */
#include "src/updates/update_commands.h"

#include "bridge/event_table.h"
#include "src/lib/command_dispatcher.h"
#include "src/lib/shell.h"
#include "src/platform/app_installation.h"
#include "src/updates/install_progress.h"
#include "src/updates/release_updater.h"
#include "src/updates/update_log.h"

namespace orvik::native {
namespace {

// The test matches the text of ReleaseUpdater::create's messages, so any other error that mentions
// either word is also taken as missing configuration.
bool names_missing_configuration(const QString &error)
{
    return error.contains(QLatin1StringView("endpoint")) || error.contains(QLatin1StringView("pubkey"));
}

}  // namespace

UpdateServices system_update_services()
{
    // The installation is located once, when the services are built; if that failed, restart
    // reports the stored error each time it is called.
    auto installation = platform::running_installation();
    return UpdateServices{
        .obtain_updater = system_updater_source(),
        .restart = [installation]() -> std::expected<void, QString> {
            if (!installation)
                return std::unexpected(installation.error());
            return (*installation)->restart();
        },
    };
}

bridge::Result check_for_update(const UpdateServices &services)
{
    auto updater = services.obtain_updater();
    if (!updater) {
        // A build without update configuration is not an error for the caller; it receives the
        // value "no_endpoint".
        if (names_missing_configuration(updater.error()))
            return QJsonValue(QStringLiteral("no_endpoint"));
        return std::unexpected(QStringLiteral("updater unavailable: ") + updater.error());
    }

    auto found = (*updater)->check();
    if (!found) {
        const QString text = QStringLiteral("update check failed: ") + found.error();
        updater_log(QStringLiteral("manual/banner check: ERROR ") + text);
        return std::unexpected(text);
    }
    // The reply is either "available:<version>", e.g. "available:0.6.0", or "no_update".
    const QString text = *found ? QStringLiteral("available:") + (*found)->version : QStringLiteral("no_update");
    updater_log(QStringLiteral("manual/banner check: ") + text);
    return QJsonValue(text);
}

bridge::Result install_update(const UpdateServices &services,
                              const std::function<void(const QJsonObject &progress)> &send_progress)
{
    auto updater = services.obtain_updater();
    if (!updater)
        return std::unexpected(QStringLiteral("updater unavailable: ") + updater.error());
    // Install runs its own check instead of taking the release found earlier, so it installs
    // whatever the server offers now.
    auto found = (*updater)->check();
    if (!found)
        return std::unexpected(QStringLiteral("update check failed: ") + found.error());
    if (!*found)
        return QJsonValue(QStringLiteral("no_update"));

    const Release &release = **found;
    InstallProgress progress;
    auto installed =
        (*updater)->download_and_install(release, [&](std::int64_t length, std::optional<std::int64_t> total) {
            if (auto payload = progress.on_chunk(length, total))
                send_progress(*payload);
        });
    if (!installed)
        return std::unexpected(
            QStringLiteral("download/install of %1 failed: %2").arg(release.version, installed.error()));
    return QJsonValue(QStringLiteral("installed:") + release.version);
}

bridge::Result restart_app(const UpdateServices &services)
{
    if (auto restarted = services.restart(); !restarted)
        return std::unexpected(QStringLiteral("could not restart Orvik: ") + restarted.error());
    // A successful restart returns JSON null.
    return QJsonValue(QJsonValue::Null);
}

void register_update_commands(CommandDispatcher &dispatcher, Shell &shell, UpdateServices services)
{
    // Shared so that the three commands use the same services object. The shell is captured by
    // reference, so it must outlive these registrations.
    auto shared = std::make_shared<const UpdateServices>(std::move(services));
    dispatcher.register_command("orvik_check_for_update",
                                [shared](const CommandArgs &) { return check_for_update(*shared); });
    dispatcher.register_command("orvik_install_update", [shared, &shell](const CommandArgs &) {
        return install_update(*shared, [&shell](const QJsonObject &payload) {
            shell.emit_event(QString::fromLatin1(bridge::events::kUpdateInstallProgress), payload);
        });
    });
    dispatcher.register_command("orvik_restart_app", [shared](const CommandArgs &) { return restart_app(*shared); });
}

}  // namespace orvik::native
