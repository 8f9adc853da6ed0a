#pragma once
// How this build reaches the desktop, in one sentence each for the user
// (the settings screen's integration report). Each platform supplies its own.

namespace orvik::platform {

struct IntegrationMechanisms {
    const char *hotkey_registered;
    const char *direct_paste;
    const char *clipboard_copy;
    const char *secure_token_storage;
};

const IntegrationMechanisms &integration_mechanisms();

}  // namespace orvik::platform
