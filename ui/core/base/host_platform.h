#pragma once
// The desktop system the client runs on, for the few texts and key names
// that differ between systems (the command key is "Cmd" on a Mac, "Win" on
// Windows and "Super" on Linux).

#include <QString>

namespace orvik::ui {

enum class HostPlatform { Mac, Windows, Linux };

// The system this build runs on.
HostPlatform currentHostPlatform();

// Reads a platform or user-agent text: "mac" anywhere (any case) is a Mac,
// "win" Windows, anything else Linux.
HostPlatform hostPlatformFromText(const QString &platformText);

}  // namespace orvik::ui
