/*
 * Turns a hotkey's key code name into an X keysym, then finds which keycodes of the live keyboard
 * map produce that keysym. keysym_for_code is pure and needs no display; keycodes_for_keysym asks
 * the X server on each call, so a layout change shows up the next time.
 */
#include "src/platform/x11/hotkey_keysyms.h"

#include <QHash>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

namespace orvik::platform::x11 {

unsigned long keysym_for_code(const QString &code)
{
    // Named keys; every other accepted code is a letter, a digit or a function key, matched below.
    static const QHash<QString, KeySym> named{
        {QStringLiteral("Space"), XK_space},    {QStringLiteral("Enter"), XK_Return},
        {QStringLiteral("Tab"), XK_Tab},        {QStringLiteral("Escape"), XK_Escape},
        {QStringLiteral("Delete"), XK_Delete},  {QStringLiteral("Backspace"), XK_BackSpace},
        {QStringLiteral("ArrowUp"), XK_Up},     {QStringLiteral("ArrowDown"), XK_Down},
        {QStringLiteral("ArrowLeft"), XK_Left}, {QStringLiteral("ArrowRight"), XK_Right},
    };
    if (auto it = named.constFind(code); it != named.constEnd())
        return *it;
    // The lowercase keysyms XK_a to XK_z are consecutive, so "KeyQ" (size 4, letter Q) gives XK_a
    // + 16, which is XK_q.
    if (code.size() == 4 && code.startsWith(QLatin1StringView("Key"))) {
        const QChar letter = code.at(3);
        if (letter >= QLatin1Char('A') && letter <= QLatin1Char('Z'))
            return XK_a + (letter.unicode() - 'A');
    }
    if (code.size() == 6 && code.startsWith(QLatin1StringView("Digit"))) {
        const QChar digit = code.at(5);
        if (digit >= QLatin1Char('0') && digit <= QLatin1Char('9'))
            return XK_0 + (digit.unicode() - '0');
    }
    if (code.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = code.mid(1).toInt(&ok);
        // The round trip through QString::number refuses forms that toInt accepts, such as "F01";
        // "F12" gives XK_F1 + 11, and "F13" or "F0" fall through to 0.
        if (ok && n >= 1 && n <= 12 && code.mid(1) == QString::number(n))
            return XK_F1 + (n - 1);
    }
    return 0;
}

std::vector<unsigned char> keycodes_for_keysym(Display *display, unsigned long keysym)
{
    std::vector<unsigned char> keycodes;
    int min_keycode = 0;
    int max_keycode = 0;
    XDisplayKeycodes(display, &min_keycode, &max_keycode);
    int per_keycode = 0;
    // One request fetches the whole map: per_keycode keysyms for each keycode from min to max,
    // laid out row after row.
    KeySym *map =
        XGetKeyboardMapping(display, static_cast<KeyCode>(min_keycode), max_keycode - min_keycode + 1, &per_keycode);
    if (!map)
        return keycodes;
    for (int keycode = min_keycode; keycode <= max_keycode; ++keycode) {
        const KeySym *row = map + static_cast<std::ptrdiff_t>(keycode - min_keycode) * per_keycode;
        // A keycode counts when its keysym appears in any column of its row, so several keycodes
        // can be returned, or none.
        if (std::find(row, row + per_keycode, static_cast<KeySym>(keysym)) != row + per_keycode)
            keycodes.push_back(static_cast<unsigned char>(keycode));
    }
    XFree(map);
    return keycodes;
}

}  // namespace orvik::platform::x11
