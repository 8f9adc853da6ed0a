#pragma once
// Global hotkeys on X11: passive key grabs on the root window, read back from
// Qt's own connection through a native event filter.

#include "src/platform/global_shortcuts.h"

#include <QAbstractNativeEventFilter>

#include <map>
#include <memory>
#include <vector>

typedef struct _XDisplay Display;

namespace orvik::platform {

class X11GlobalShortcuts final : public GlobalShortcuts, public QAbstractNativeEventFilter {
public:
    // Fails when the application is not connected to an X server.
    static std::expected<std::unique_ptr<X11GlobalShortcuts>, QString> create();
    ~X11GlobalShortcuts() override;

    void set_handler(Handler handler) override { handler_ = std::move(handler); }
    std::expected<void, QString> register_hotkey(const Hotkey &hotkey) override;
    std::expected<void, QString> unregister_hotkey(const Hotkey &hotkey) override;

    bool nativeEventFilter(const QByteArray &event_type, void *message, qintptr *result) override;

private:
    struct Grab {
        Hotkey hotkey;
        std::vector<unsigned char> keycodes;
        unsigned int modifiers = 0;      // X modifier mask of the hotkey
        unsigned int lock_variants = 0;  // CapsLock and NumLock masks grabbed alongside
    };

    X11GlobalShortcuts(Display *display, unsigned long root);
    void ungrab(const Grab &grab);
    bool on_key(bool press, unsigned char keycode, unsigned int state);

    Display *display_;
    unsigned long root_;
    Handler handler_;
    std::vector<Grab> grabs_;
    std::map<unsigned char, Hotkey> held_;  // hotkeys whose key is down, by keycode
};

}  // namespace orvik::platform
