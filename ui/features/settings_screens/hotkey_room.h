#pragma once
// The Hotkey room: the dictation hotkey (its capture field, whether it is
// active, and a way back to the default), what a press does (toggle, hold
// or stop on silence) and how long a silence ends an auto-stopping
// recording. The whole room is off while a recording runs.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

QWidget *makeHotkeyRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
