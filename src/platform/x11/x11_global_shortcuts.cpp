#include "src/platform/x11/x11_global_shortcuts.h"

#include "src/platform/x11/hotkey_keysyms.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcX11Hotkeys, "orvik.native.hotkeys")

namespace orvik::platform {
namespace {

// Collects the first X error raised by the requests issued while it lives.
// Xlib reports errors through one process-wide handler, so this swaps it in
// for the duration of a grab and flushes with XSync before reading.
class ScopedXErrorTrap {
public:
    explicit ScopedXErrorTrap(Display *display) : display_(display)
    {
        XSync(display_, False);  // errors of earlier requests are not ours
        first_error_ = 0;
        previous_ = XSetErrorHandler(&ScopedXErrorTrap::record);
    }
    ~ScopedXErrorTrap() { XSetErrorHandler(previous_); }

    // The error code of the first failed request, or 0.
    int sync()
    {
        XSync(display_, False);
        return first_error_;
    }

private:
    static int record(Display *, XErrorEvent *event)
    {
        if (first_error_ == 0)
            first_error_ = event->error_code;
        return 0;
    }

    Display *display_;
    XErrorHandler previous_ = nullptr;
    static inline int first_error_ = 0;
};

struct ModifierMasks {
    unsigned int alt = Mod1Mask;
    unsigned int super = Mod4Mask;
    unsigned int num_lock = Mod2Mask;
};

// Where Alt, Super and NumLock sit among the eight X modifiers depends on
// the server's modifier map; read it rather than assume Mod1/Mod4/Mod2.
ModifierMasks read_modifier_masks(Display *display)
{
    ModifierMasks masks;
    XModifierKeymap *map = XGetModifierMapping(display);
    if (!map)
        return masks;
    bool alt_found = false;
    bool super_found = false;
    bool num_lock_found = false;
    for (int index = Mod1MapIndex; index <= Mod5MapIndex; ++index) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode keycode = map->modifiermap[index * map->max_keypermod + k];
            if (keycode == 0)
                continue;
            const KeySym sym = XkbKeycodeToKeysym(display, keycode, 0, 0);
            const unsigned int mask = 1u << index;
            if (!alt_found && (sym == XK_Alt_L || sym == XK_Alt_R)) {
                masks.alt = mask;
                alt_found = true;
            } else if (!super_found && (sym == XK_Super_L || sym == XK_Super_R)) {
                masks.super = mask;
                super_found = true;
            } else if (!num_lock_found && sym == XK_Num_Lock) {
                masks.num_lock = mask;
                num_lock_found = true;
            }
        }
    }
    XFreeModifiermap(map);
    return masks;
}

unsigned int x_modifiers(const Hotkey &hotkey, const ModifierMasks &masks)
{
    unsigned int mask = 0;
    if (hotkey.modifiers & Hotkey::Shift)
        mask |= ShiftMask;
    if (hotkey.modifiers & Hotkey::Control)
        mask |= ControlMask;
    if (hotkey.modifiers & Hotkey::Alt)
        mask |= masks.alt;
    if (hotkey.modifiers & Hotkey::Super)
        mask |= masks.super;
    return mask;
}

// CapsLock and NumLock change the event state but not what the user means,
// so every grab is made with and without each of them.
std::array<unsigned int, 4> lock_variants(unsigned int lock_masks)
{
    const unsigned int num_lock = lock_masks & ~static_cast<unsigned int>(LockMask);
    return {0u, static_cast<unsigned int>(LockMask), num_lock, LockMask | num_lock};
}

QString describe_x_error(Display *display, int code)
{
    if (code == BadAccess)
        return QStringLiteral("the key combination is already taken by another application");
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    return QStringLiteral("the X server refused the key grab (%1)").arg(QString::fromLocal8Bit(text));
}

QString describe(const Hotkey &hotkey)
{
    QStringList parts;
    if (hotkey.modifiers & Hotkey::Control)
        parts << QStringLiteral("Control");
    if (hotkey.modifiers & Hotkey::Super)
        parts << QStringLiteral("Super");
    if (hotkey.modifiers & Hotkey::Alt)
        parts << QStringLiteral("Alt");
    if (hotkey.modifiers & Hotkey::Shift)
        parts << QStringLiteral("Shift");
    parts << hotkey.code;
    return parts.join(QLatin1Char('+'));
}

}  // namespace

std::expected<std::unique_ptr<X11GlobalShortcuts>, QString> X11GlobalShortcuts::create()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::unexpected(QStringLiteral("the application is not connected to an X server"));

    // Qt leaves detectable auto-repeat off on its connection; without it a
    // held key arrives as a stream of release/press pairs.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    if (!supported)
        qCWarning(lcX11Hotkeys) << "the X server cannot report auto-repeat; a held hotkey repeats";

    std::unique_ptr<X11GlobalShortcuts> shortcuts(new X11GlobalShortcuts(display, DefaultRootWindow(display)));
    app->installNativeEventFilter(shortcuts.get());
    return shortcuts;
}

X11GlobalShortcuts::X11GlobalShortcuts(Display *display, unsigned long root) : display_(display), root_(root) {}

X11GlobalShortcuts::~X11GlobalShortcuts()
{
    if (auto *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    for (const Grab &grab : grabs_)
        ungrab(grab);
    XFlush(display_);
}

std::expected<void, QString> X11GlobalShortcuts::register_hotkey(const Hotkey &hotkey)
{
    if (std::ranges::any_of(grabs_, [&](const Grab &grab) { return grab.hotkey == hotkey; }))
        return std::unexpected(QStringLiteral("%1 is already registered").arg(describe(hotkey)));
    const unsigned long keysym = x11::keysym_for_code(hotkey.code);
    if (keysym == 0)
        return std::unexpected(QStringLiteral("%1 is not a key a hotkey can use").arg(hotkey.code));

    Grab grab;
    grab.hotkey = hotkey;
    grab.keycodes = x11::keycodes_for_keysym(display_, keysym);
    if (grab.keycodes.empty())
        return std::unexpected(QStringLiteral("no key of the current keyboard layout produces %1").arg(hotkey.code));
    const ModifierMasks masks = read_modifier_masks(display_);
    grab.modifiers = x_modifiers(hotkey, masks);
    grab.lock_variants = LockMask | masks.num_lock;

    ScopedXErrorTrap trap(display_);
    for (unsigned char keycode : grab.keycodes) {
        for (unsigned int variant : lock_variants(grab.lock_variants))
            XGrabKey(display_, keycode, grab.modifiers | variant, root_, False, GrabModeAsync, GrabModeAsync);
    }
    if (const int error = trap.sync()) {
        // Release whatever part of the combination we did get; ungrabbing a
        // combination another client holds leaves that client's grab alone.
        ungrab(grab);
        XSync(display_, False);
        return std::unexpected(describe_x_error(display_, error));
    }
    grabs_.push_back(std::move(grab));
    return {};
}

std::expected<void, QString> X11GlobalShortcuts::unregister_hotkey(const Hotkey &hotkey)
{
    auto it = std::ranges::find_if(grabs_, [&](const Grab &grab) { return grab.hotkey == hotkey; });
    if (it == grabs_.end())
        return std::unexpected(QStringLiteral("%1 is not registered").arg(describe(hotkey)));
    ScopedXErrorTrap trap(display_);
    ungrab(*it);
    const int error = trap.sync();
    grabs_.erase(it);
    if (error)
        return std::unexpected(describe_x_error(display_, error));
    return {};
}

void X11GlobalShortcuts::ungrab(const Grab &grab)
{
    for (unsigned char keycode : grab.keycodes) {
        for (unsigned int variant : lock_variants(grab.lock_variants))
            XUngrabKey(display_, keycode, grab.modifiers | variant, root_);
    }
}

bool X11GlobalShortcuts::nativeEventFilter(const QByteArray &event_type, void *message, qintptr *)
{
    if (event_type != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const auto type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);  // press and release share one layout
    if (key->event != root_)
        return false;
    return on_key(type == XCB_KEY_PRESS, key->detail, key->state);
}

bool X11GlobalShortcuts::on_key(bool press, unsigned char keycode, unsigned int state)
{
    if (!press) {
        // The release comes after the modifiers' own releases, with an empty
        // state: it belongs to whatever hotkey went down on this key.
        auto held = held_.find(keycode);
        if (held == held_.end())
            return false;
        const Hotkey hotkey = held->second;
        held_.erase(held);
        if (handler_)
            handler_(hotkey, HotkeyState::Released);
        return true;
    }
    if (held_.contains(keycode))
        return true;                              // auto-repeat of a held hotkey: one press per hold
    const unsigned int modifiers = state & 0xff;  // the upper bits are mouse buttons
    for (const Grab &grab : grabs_) {
        if ((modifiers & ~grab.lock_variants) != grab.modifiers)
            continue;
        if (std::ranges::find(grab.keycodes, keycode) == grab.keycodes.end())
            continue;
        held_.emplace(keycode, grab.hotkey);
        if (handler_)
            handler_(grab.hotkey, HotkeyState::Pressed);
        return true;
    }
    return false;
}

}  // namespace orvik::platform
