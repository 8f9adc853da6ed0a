// Synthetic keystrokes on X11 through the XTEST extension. Each sequence
// opens its own connection to the display Qt uses, so the worker thread that
// types never shares Qt's connection.

#include "src/platform/x11/x11_input_synthesis.h"

#include "src/platform/x11/qt_x11.h"

#include <QByteArray>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvik::platform {
namespace {

using namespace std::chrono_literals;

// How long a sequence waits for the user to let go of the keys they hold
// (typically the hotkey that started it). A held Shift would turn Ctrl+V
// into Ctrl+Shift+V, and while the hotkey's own key is down its grab sends
// every key, synthetic ones included, to the grabbing client. Faking
// releases instead is known to leave modifiers stuck.
constexpr auto kHeldKeysLimit = 1s;
constexpr auto kHeldKeysPoll = 5ms;

// A temporarily mapped spare key stays mapped this long after its last use.
// Clients refetch the keymap when it changes and look the key up only then:
// undoing the mapping right after the keystroke races with them, and the key
// would arrive as nothing. Another keystroke of the same character in the
// meantime reuses the key.
constexpr auto kSpareKeyLinger = 2s;

KeySym keysym_for(char32_t character)
{
    // Latin-1 keysyms equal their code points; the rest of Unicode has its
    // own keysym range.
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return static_cast<KeySym>(character);
    return static_cast<KeySym>(0x01000000u | character);
}

QString character_text(char32_t character)
{
    return QString::fromUcs4(&character, 1);
}

// Undoes the mappings of spare keys once they have lingered, on a
// connection of its own, and at the latest when the process ends.
class SpareKeys {
public:
    static SpareKeys &instance()
    {
        static SpareKeys keys;
        return keys;
    }

    ~SpareKeys()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable())
            worker_.join();
    }

    // The key was (re)used just now on `display_name`.
    void used(const QByteArray &display_name, KeyCode keycode)
    {
        std::lock_guard lock(mutex_);
        display_name_ = display_name;
        pending_[keycode] = std::chrono::steady_clock::now() + kSpareKeyLinger;
        if (!worker_.joinable())
            worker_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    bool pending(KeyCode keycode)
    {
        std::lock_guard lock(mutex_);
        return pending_.contains(keycode);
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            const auto now = std::chrono::steady_clock::now();
            std::vector<KeyCode> due;
            auto next = std::chrono::steady_clock::time_point::max();
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (stopping_ || it->second <= now) {
                    due.push_back(it->first);
                    it = pending_.erase(it);
                } else {
                    next = std::min(next, it->second);
                    ++it;
                }
            }
            if (!due.empty()) {
                const QByteArray name = display_name_;
                lock.unlock();
                unmap(name, due);
                lock.lock();
                continue;
            }
            if (stopping_)
                return;
            if (next == std::chrono::steady_clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
        }
    }

    static void unmap(const QByteArray &display_name, const std::vector<KeyCode> &keycodes)
    {
        Display *display = XOpenDisplay(display_name.constData());
        if (!display)
            return;
        KeySym symbols[2] = {NoSymbol, NoSymbol};
        for (KeyCode keycode : keycodes)
            XChangeKeyboardMapping(display, keycode, 2, symbols, 1);
        XSync(display, False);
        XCloseDisplay(display);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<KeyCode, std::chrono::steady_clock::time_point> pending_;
    QByteArray display_name_;
    bool stopping_ = false;
    std::thread worker_;
};

class X11InputSynthesizer final : public InputSynthesizer {
public:
    X11InputSynthesizer(Display *display, QByteArray display_name)
        : display_(display), display_name_(std::move(display_name))
    {
    }

    ~X11InputSynthesizer() override { XCloseDisplay(display_); }

    // A shortcut sent while a key is still down would be swallowed by the
    // hotkey's grab or changed by the held modifier, and the caller would
    // believe the text arrived; failing lets it copy or preview instead.
    std::expected<void, QString> wait_until_keys_released()
    {
        const auto deadline = std::chrono::steady_clock::now() + kHeldKeysLimit;
        while (any_key_down()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return std::unexpected(QStringLiteral("a key is still held down after 1 s, so the shortcut "
                                                      "would not reach the application"));
            std::this_thread::sleep_for(kHeldKeysPoll);
        }
        return {};
    }

    std::expected<void, QString> press(Modifier modifier) override { return send_modifier(modifier, True); }
    std::expected<void, QString> release(Modifier modifier) override { return send_modifier(modifier, False); }

    std::expected<void, QString> click(char32_t character) override
    {
        const KeySym keysym = keysym_for(character);
        KeyCode keycode = keycode_in_current_layout(keysym);
        if (keycode == 0) {
            auto spare = map_spare_key(keysym);
            if (!spare)
                return std::unexpected(
                    QStringLiteral("no key types \"%1\" and no spare key is free").arg(character_text(character)));
            keycode = *spare;
        }
        if (keycode_is_spare(keycode))
            SpareKeys::instance().used(display_name_, keycode);
        const bool sent = XTestFakeKeyEvent(display_, keycode, True, CurrentTime) &&
                          XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
        XSync(display_, False);
        if (!sent)
            return std::unexpected(QStringLiteral("the X server refused the simulated key"));
        return {};
    }

private:
    bool any_key_down()
    {
        std::array<char, 32> keys{};
        XQueryKeymap(display_, keys.data());
        for (char byte : keys) {
            if (byte != 0)
                return true;
        }
        return false;
    }

    std::expected<void, QString> send_modifier(Modifier, Bool down)
    {
        const KeyCode keycode = XKeysymToKeycode(display_, XK_Control_L);
        if (keycode == 0)
            return std::unexpected(QStringLiteral("no key produces Control in the current keyboard map"));
        if (!XTestFakeKeyEvent(display_, keycode, down, CurrentTime))
            return std::unexpected(QStringLiteral("the X server refused the simulated key"));
        XSync(display_, False);
        return {};
    }

    // The key that types `keysym` without Shift in the active group (the
    // layout the user is typing in now), or 0.
    KeyCode keycode_in_current_layout(KeySym keysym)
    {
        XkbStateRec state{};
        if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success)
            return 0;
        XkbDescPtr keyboard = XkbGetMap(display_, XkbKeySymsMask | XkbKeyTypesMask, XkbUseCoreKbd);
        if (!keyboard)
            return 0;
        KeyCode found = 0;
        for (int keycode = keyboard->min_key_code; keycode <= keyboard->max_key_code && found == 0; ++keycode) {
            const int groups = XkbKeyNumGroups(keyboard, keycode);
            if (groups == 0)
                continue;
            const int group = effective_group(keyboard, keycode, state.group, groups);
            if (XkbKeySymEntry(keyboard, keycode, 0, group) == keysym)
                found = static_cast<KeyCode>(keycode);
        }
        XkbFreeKeyboard(keyboard, 0, True);
        return found;
    }

    // A key with fewer groups than the active one folds the group into its
    // range the way the server does.
    static int effective_group(XkbDescPtr keyboard, int keycode, int group, int groups)
    {
        if (group < groups)
            return group;
        const unsigned char info = XkbKeyGroupInfo(keyboard, keycode);
        switch (XkbOutOfRangeGroupAction(info)) {
        case XkbClampIntoRange: return groups - 1;
        case XkbRedirectIntoRange: {
            const int target = XkbOutOfRangeGroupNumber(info);
            return target < groups ? target : 0;
        }
        default: return group % groups;
        }
    }

    // Maps `keysym` onto a key the layout leaves empty; undone once it has
    // lingered (see SpareKeys).
    std::optional<KeyCode> map_spare_key(KeySym keysym)
    {
        int min_keycode = 0;
        int max_keycode = 0;
        XDisplayKeycodes(display_, &min_keycode, &max_keycode);
        int per_keycode = 0;
        KeySym *map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_keycode), max_keycode - min_keycode + 1,
                                          &per_keycode);
        if (!map)
            return std::nullopt;
        std::optional<KeyCode> spare;
        for (int keycode = max_keycode; keycode >= min_keycode && !spare; --keycode) {
            const KeySym *row = map + (keycode - min_keycode) * per_keycode;
            bool empty = true;
            for (int i = 0; i < per_keycode && empty; ++i)
                empty = row[i] == NoSymbol;
            if (empty)
                spare = static_cast<KeyCode>(keycode);
        }
        XFree(map);
        if (!spare)
            return std::nullopt;
        KeySym symbols[2] = {keysym, keysym};
        XChangeKeyboardMapping(display_, *spare, 2, symbols, 1);
        XSync(display_, False);
        SpareKeys::instance().used(display_name_, *spare);
        return spare;
    }

    // A spare key of ours that is still mapped from an earlier keystroke.
    static bool keycode_is_spare(KeyCode keycode) { return SpareKeys::instance().pending(keycode); }

    Display *display_;
    QByteArray display_name_;
};

class X11InputSynthesis final : public InputSynthesis {
public:
    X11InputSynthesis()
    {
        if (Display *display = x11::qt_display())
            display_name_ = QByteArray(DisplayString(display));
    }

    std::expected<std::unique_ptr<InputSynthesizer>, QString> create() override
    {
        if (display_name_.isEmpty())
            return std::unexpected(QStringLiteral("this session has no X11 display to simulate input on"));
        Display *display = XOpenDisplay(display_name_.constData());
        if (!display)
            return std::unexpected(
                QStringLiteral("could not connect to the X display %1").arg(QString::fromLocal8Bit(display_name_)));
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
            XCloseDisplay(display);
            return std::unexpected(
                QStringLiteral("the application does not have the permission to simulate input: the X server "
                               "offers no XTEST extension"));
        }
        int opcode = 0;
        major = XkbMajorVersion;
        minor = XkbMinorVersion;
        if (!XkbQueryExtension(display, &opcode, &event_base, &error_base, &major, &minor)) {
            XCloseDisplay(display);
            return std::unexpected(QStringLiteral("the X server offers no XKEYBOARD extension"));
        }
        auto synthesizer = std::make_unique<X11InputSynthesizer>(display, display_name_);
        if (auto released = synthesizer->wait_until_keys_released(); !released)
            return std::unexpected(released.error());
        return synthesizer;
    }

private:
    QByteArray display_name_;
};

}  // namespace

std::unique_ptr<InputSynthesis> make_x11_input_synthesis()
{
    return std::make_unique<X11InputSynthesis>();
}

}  // namespace orvik::platform
