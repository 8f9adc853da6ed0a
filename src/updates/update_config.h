#pragma once
// Where updates come from and which key they must be signed with. Both are
// fixed when the app is built (ORVIK_UPDATE_ENDPOINT, ORVIK_UPDATE_PUBKEY);
// an empty value means that this build does not update itself.

#include <QString>

namespace orvik::native {

struct UpdaterConfig {
    QString endpoint;  // address of the release manifest "latest.json"
    QString pubkey;    // base64 of the two-line minisign public-key text
};

// The values this build was made with.
UpdaterConfig built_in_updater_config();

// The values in force. Developer builds let the environment variables
// ORVIK_UPDATE_ENDPOINT and ORVIK_UPDATE_PUBKEY replace them (a test release
// server and key); release builds ignore those variables.
UpdaterConfig updater_config();

}  // namespace orvik::native
