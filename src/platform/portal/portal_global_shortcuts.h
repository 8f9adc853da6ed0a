#pragma once
// Global hotkeys through the XDG desktop portal's GlobalShortcuts
// interface, for Wayland sessions where no client can grab keys. The
// desktop shows its own dialog, where the user approves each shortcut or
// picks another trigger for it; a press and a release arrive as Activated
// and Deactivated. A session binds its shortcuts once, so every change of
// the set opens a new session with the whole set.

#include "src/platform/global_shortcuts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <set>
#include <vector>

namespace orvik::platform {

// The trigger the portal is asked for, in the freedesktop shortcuts
// notation ("CTRL+ALT+space"); empty for a key it cannot name.
QString portal_trigger(const Hotkey &hotkey);
// The id a hotkey is bound under; stable, so the desktop remembers the
// trigger the user chose for it.
QString portal_shortcut_id(const Hotkey &hotkey);

class PortalGlobalShortcuts final : public QObject, public GlobalShortcuts {
    Q_OBJECT
public:
    // `approval_limit` bounds the wait for the user's answer in the dialog.
    PortalGlobalShortcuts(QDBusConnection bus, std::chrono::milliseconds approval_limit);
    ~PortalGlobalShortcuts() override;

    void set_handler(Handler handler) override { handler_ = std::move(handler); }
    // Waits for the desktop's answer with a local event loop.
    std::expected<void, QString> register_hotkey(const Hotkey &hotkey) override;
    std::expected<void, QString> unregister_hotkey(const Hotkey &hotkey) override;

private Q_SLOTS:
    void on_activated(const QDBusMessage &signal);
    void on_deactivated(const QDBusMessage &signal);

private:
    std::expected<void, QString> bind_wanted();
    void end_session();
    void deliver(const QDBusMessage &signal, HotkeyState state);

    QDBusConnection bus_;
    std::chrono::milliseconds approval_limit_;
    Handler handler_;
    std::vector<Hotkey> wanted_;       // every registration, in order
    QString session_;                  // the session whose shortcuts are live
    std::map<QString, Hotkey> bound_;  // its shortcuts by id
    std::set<QString> held_;           // ids pressed and not yet released
    unsigned generation_ = 0;          // counts bindings, so a nested one is noticed
};

}  // namespace orvik::platform
