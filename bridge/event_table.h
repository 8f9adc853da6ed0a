#pragma once
// Events the native layer sends to every window and listener.

#include <span>

namespace orvik::bridge {

namespace events {
inline constexpr char kHotkey[] = "orvik:hotkey";                                  // "pressed" | "released"
inline constexpr char kSelectionHotkey[] = "orvik:selection-hotkey";               // "pressed" | "released"
inline constexpr char kTrayAction[] = "orvik:tray-action";                         // action (see eventTable)
inline constexpr char kIndicatorPhase[] = "orvik:indicator-phase";                 // phase name
inline constexpr char kPreviewText[] = "orvik:preview-text";                       // text
inline constexpr char kUpdateAvailable[] = "orvik:update-available";               // new version
inline constexpr char kUpdateInstallProgress[] = "orvik:update-install-progress";  // UpdateInstallProgress
inline constexpr char kServicesReady[] = "orvik:macos-services-ready";             // null
inline constexpr char kKeychainAvailable[] = "orvik:keychain-available";           // null
}  // namespace events

struct EventSpec {
    const char *name;
    const char *payload;
};

std::span<const EventSpec> eventTable();
bool isKnownEvent(const char *name);

}  // namespace orvik::bridge
