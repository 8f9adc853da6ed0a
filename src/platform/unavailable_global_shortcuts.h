#pragma once

#include "src/platform/global_shortcuts.h"

namespace orvik::platform {

// The global-shortcut facility of a session that cannot grab keys (no
// display, or a display server without X11): every registration fails with
// the reason, so the user sees why the hotkey does nothing.
class UnavailableGlobalShortcuts final : public GlobalShortcuts {
public:
    explicit UnavailableGlobalShortcuts(QString reason) : reason_(std::move(reason)) {}

    void set_handler(Handler) override {}
    std::expected<void, QString> register_hotkey(const Hotkey &) override { return std::unexpected(reason_); }
    std::expected<void, QString> unregister_hotkey(const Hotkey &) override { return std::unexpected(reason_); }

private:
    QString reason_;
};

}  // namespace orvik::platform
