/*
 * Declares the pair of services the update commands run on, and the commands themselves. The
 * commands take the services as a parameter, so another updater source and restart action can
 * stand in for the system ones; registration defaults to system_update_services().
 */
#pragma once
// orvik_check_for_update, orvik_install_update and orvik_restart_app.

#include "bridge/bridge.h"
#include "src/updates/updater.h"

#include <QJsonObject>

#include <functional>

namespace orvik::native {

class CommandDispatcher;
class Shell;

struct UpdateServices {
    UpdaterSource obtain_updater;
    RestartAction restart;
};

// The updater and restart of this process.
UpdateServices system_update_services();

bridge::Result check_for_update(const UpdateServices &services);
bridge::Result install_update(const UpdateServices &services,
                              const std::function<void(const QJsonObject &progress)> &send_progress);
bridge::Result restart_app(const UpdateServices &services);

void register_update_commands(CommandDispatcher &dispatcher, Shell &shell,
                              UpdateServices services = system_update_services());

}  // namespace orvik::native
