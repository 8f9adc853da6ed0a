/*
 * Reads the update endpoint and key from build-time macros, trimmed of surrounding whitespace.
 * Only developer builds let environment variables replace them.
 */
#include "src/updates/update_config.h"

#include "update_build_config.h"

#include <QtGlobal>

namespace orvik::native {

UpdaterConfig built_in_updater_config()
{
    return UpdaterConfig{
        .endpoint = QStringLiteral(ORVIK_UPDATE_ENDPOINT_VALUE).trimmed(),
        .pubkey = QStringLiteral(ORVIK_UPDATE_PUBKEY_VALUE).trimmed(),
    };
}

UpdaterConfig updater_config()
{
    UpdaterConfig config = built_in_updater_config();
#ifdef ORVIK_DEVELOPER_BUILD
    // A variable that is set but empty clears the value, and ReleaseUpdater::create then reports
    // the build as unconfigured.
    if (qEnvironmentVariableIsSet("ORVIK_UPDATE_ENDPOINT"))
        config.endpoint = qEnvironmentVariable("ORVIK_UPDATE_ENDPOINT").trimmed();
    if (qEnvironmentVariableIsSet("ORVIK_UPDATE_PUBKEY"))
        config.pubkey = qEnvironmentVariable("ORVIK_UPDATE_PUBKEY").trimmed();
#endif
    return config;
}

}  // namespace orvik::native
