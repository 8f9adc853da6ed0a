#pragma once
// Which X keys a hotkey's key names: the keysym of a W3C UI Events code and
// every keycode of the current keyboard map that produces it (in any group
// and level, so a second layout such as "ru,us" still finds the key).

#include <QString>

#include <vector>

typedef struct _XDisplay Display;

namespace orvik::platform::x11 {

// 0 when the code is not one a hotkey can name.
unsigned long keysym_for_code(const QString &code);

std::vector<unsigned char> keycodes_for_keysym(Display *display, unsigned long keysym);

}  // namespace orvik::platform::x11
