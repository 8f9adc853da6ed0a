#pragma once
// The General room: the start-at-login switch at its top (in the slot named
// "autostartSlot"), then the interface language, applied at once to every
// open view.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

QWidget *makeGeneralRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
