#pragma once
// The paste keystroke through the XDG desktop portal's RemoteDesktop
// keyboard, for Wayland sessions where synthetic X11 input reaches no
// native window. The desktop asks the user once, at the first paste; the
// session is kept for every later one. A refusal is kept too, so the user is
// not asked again in this run and pastes go to the clipboard instead.

#include "src/platform/input_synthesizer.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace orvik::platform {

class PortalKeyboard {
public:
    // `approval_limit` bounds the wait for the user's answer in the dialog.
    PortalKeyboard(QDBusConnection bus, std::chrono::milliseconds approval_limit);
    ~PortalKeyboard();

    // Starts the session the first time and reuses it later. Blocks; any
    // thread with an event loop or none (a local one runs meanwhile).
    std::expected<void, QString> ensure_session();
    // Sends one key by its X keysym; `pressed` false releases it. A session
    // the desktop has closed in the meantime is started again once.
    std::expected<void, QString> send_keysym(int keysym, bool pressed);

    // Why the user's answer keeps the keyboard from us in this run, if it does.
    std::optional<QString> refusal() const;

private:
    std::expected<QString, QString> start_session();
    std::expected<void, QString> notify(const QString &session, int keysym, bool pressed);

    QDBusConnection bus_;
    std::chrono::milliseconds approval_limit_;
    std::mutex start_mutex_;          // one start at a time, held while the desktop asks
    mutable std::mutex state_mutex_;  // the two below, held briefly
    QString session_;
    std::optional<QString> refusal_;
};

// The one remote keyboard of this process, on the session bus.
std::shared_ptr<PortalKeyboard> system_portal_keyboard();

// Keystrokes through `keyboard`; Ctrl+V reaches whatever window has focus.
std::unique_ptr<InputSynthesis> make_portal_input_synthesis(std::shared_ptr<PortalKeyboard> keyboard);

// The X keysym that types `character` (Latin-1 keysyms equal their code
// points; the rest of Unicode has its own range).
int keysym_for_character(char32_t character);

}  // namespace orvik::platform
