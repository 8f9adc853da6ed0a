#pragma once
// How this session reaches the desktop, in one sentence each for the user
// (the settings screen's integration report): the back ends chosen at start
// (desktop_session.h), and whether the user has since declined one.

#include <QString>

#include <optional>

namespace orvik::platform {

struct DesktopRoutes;

struct IntegrationMechanisms {
    QString hotkey_registered;
    // Set when no global hotkey can be registered in this session.
    QString hotkey_unavailable;
    QString direct_paste;
    bool direct_paste_available = true;
    QString clipboard_copy;
    QString secure_token_storage;
};

// `paste_refusal`: why the user declined the remote keyboard, if they did.
IntegrationMechanisms integration_mechanisms(const DesktopRoutes &routes, const std::optional<QString> &paste_refusal);
// The mechanisms of this process's session.
IntegrationMechanisms integration_mechanisms();

}  // namespace orvik::platform
