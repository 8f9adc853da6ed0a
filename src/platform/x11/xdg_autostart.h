#pragma once
// Launch at login through an XDG autostart entry: the desktop entry
// "com.orvik.desktop.desktop" in $XDG_CONFIG_HOME/autostart (by default
// ~/.config/autostart), which desktop sessions start at login.

#include "src/platform/autostart.h"

namespace orvik::platform {

class XdgAutostart final : public Autostart {
public:
    // `executable`: the absolute path of the program to start at login.
    explicit XdgAutostart(QString executable);

    std::expected<bool, QString> is_enabled() override;
    std::expected<void, QString> enable() override;
    std::expected<void, QString> disable() override;

    // The entry's path, resolved at each call so that the current
    // XDG_CONFIG_HOME counts.
    static std::expected<QString, QString> entry_path();

private:
    QString executable_;
};

// The value of an Exec key that runs `program` without arguments, quoted
// and escaped as desktop entries require.
QString desktop_exec_value(const QString &program);

}  // namespace orvik::platform
