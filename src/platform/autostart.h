#pragma once
// Launch at login: whether the desktop app starts when the user logs in.
// Failures carry a description fit to show after "Could not update startup
// setting: ".

#include <QString>

#include <expected>

namespace orvik::platform {

class Autostart {
public:
    virtual ~Autostart() = default;
    virtual std::expected<bool, QString> is_enabled() = 0;
    virtual std::expected<void, QString> enable() = 0;
    // Disabling when not enabled succeeds.
    virtual std::expected<void, QString> disable() = 0;
};

}  // namespace orvik::platform
