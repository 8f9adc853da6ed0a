/*
 * Supplies fixed descriptions of how this Linux X11 build reaches the hotkey, paste, clipboard and
 * token-storage facilities, as one constant table returned by reference.
 */
#include "src/platform/integration_mechanisms.h"

namespace orvik::platform {

const IntegrationMechanisms &integration_mechanisms()
{
    // A static constexpr object, so the returned reference stays valid for the whole program and
    // the strings are compile-time literals.
    static constexpr IntegrationMechanisms linux_x11{
        .hotkey_registered = "The global hotkey is registered with the X server through Orvik's global-shortcut "
                             "facility, as a key grab on the root window.",
        .direct_paste = "Direct paste is active through the XTest input synthesiser: the text is staged on the "
                        "clipboard and Ctrl+V is sent to the focused application.",
        .clipboard_copy = "Clipboard copy is enabled through the shell's clipboard facility, which owns the X11 "
                          "CLIPBOARD selection.",
        .secure_token_storage = "OS keychain integration is active through the keychain facility, which uses the "
                                "Linux Secret Service library (libsecret) in this build and the Windows Credential "
                                "Manager or the macOS Keychain on those systems.",
    };
    return linux_x11;
}

}  // namespace orvik::platform
