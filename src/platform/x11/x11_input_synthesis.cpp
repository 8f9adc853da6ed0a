// Synthetic keystrokes on X11 through the XTEST extension. Each sequence
// opens its own connection to the display Qt uses, so the worker thread that
// types never shares Qt's connection.

#include "src/platform/input_synthesizer.h"
#include "src/platform/x11/qt_x11.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <chrono>
#include <optional>
#include <thread>

Q_LOGGING_CATEGORY(lcInput, "orvik.native.input")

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

// A temporarily remapped key stays mapped this long after it was typed, so
// that clients which refresh their keymap on the change still see it when
// they look the key up.
constexpr auto kRemapSettle = 100ms;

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

class X11InputSynthesizer final : public InputSynthesizer {
public:
    explicit X11InputSynthesizer(Display *display) : display_(display) {}

    ~X11InputSynthesizer() override
    {
        unmap_spare_key();
        XCloseDisplay(display_);
    }

    void wait_until_keys_released()
    {
        const auto deadline = std::chrono::steady_clock::now() + kHeldKeysLimit;
        while (any_key_down()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                qCWarning(lcInput) << "keys are still held; sending the shortcut anyway";
                return;
            }
            std::this_thread::sleep_for(kHeldKeysPoll);
        }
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
        const bool sent = XTestFakeKeyEvent(display_, keycode, True, CurrentTime) &&
                          XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
        XSync(display_, False);
        if (remapped_) {
            std::this_thread::sleep_for(kRemapSettle);
            unmap_spare_key();
        }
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

    // Maps `keysym` onto a key the layout leaves empty; undone after use.
    std::optional<KeyCode> map_spare_key(KeySym keysym)
    {
        int min_keycode = 0;
        int max_keycode = 0;
        XDisplayKeycodes(display_, &min_keycode, &max_keycode);
        int per_keycode = 0;
        KeySym *map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_keycode),
                                          max_keycode - min_keycode + 1, &per_keycode);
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
        remapped_ = spare;
        return spare;
    }

    void unmap_spare_key()
    {
        if (!remapped_)
            return;
        KeySym symbols[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display_, *remapped_, 2, symbols, 1);
        XSync(display_, False);
        remapped_.reset();
    }

    Display *display_;
    std::optional<KeyCode> remapped_;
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
        auto synthesizer = std::make_unique<X11InputSynthesizer>(display);
        synthesizer->wait_until_keys_released();
        return synthesizer;
    }

private:
    QByteArray display_name_;
};

}  // namespace

std::unique_ptr<InputSynthesis> make_system_input_synthesis()
{
    return std::make_unique<X11InputSynthesis>();
}

}  // namespace orvik::platform
