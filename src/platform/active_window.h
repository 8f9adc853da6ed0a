#pragma once
// What the system tells about the application window in front.

#include <QString>

#include <memory>
#include <optional>

namespace orvik::platform {

// Raw facts about the active window, as read; members the system does not
// know are empty. Nothing is trimmed or interpreted here.
struct ActiveWindowInfo {
    std::optional<QString> app_id;      // a stable application identifier, where the window has one
    std::optional<QString> executable;  // the program's executable name
    std::optional<QString> title;       // the window title
};

class ActiveWindowSource {
public:
    virtual ~ActiveWindowSource() = default;
    // Nothing when no window is active or the system cannot be asked.
    virtual std::optional<ActiveWindowInfo> active_window() = 0;
};

std::unique_ptr<ActiveWindowSource> make_system_active_window_source();

}  // namespace orvik::platform
