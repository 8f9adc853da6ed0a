#pragma once
// The Output room: how a finished dictation is delivered (preview, direct
// paste or clipboard only) with a small picture of the chosen flow, a paste
// test, and whether the result is always copied as well.
//
// The paste test types into whatever has the keyboard focus. When the user
// clicks the button, that is Orvik's own window, so the room moves the focus
// to a field of its own first: the test text then appears where the user is
// looking, proving the clipboard and the synthesised shortcut work on this
// desktop. When the window is not active (the button pressed through
// assistive technology from another application), the focus stays where it
// is and the text lands in that application.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

// How long the outcome of a paste test stays on screen.
inline constexpr int kTestPasteStatusMs = 3000;

QWidget *makeOutputRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
