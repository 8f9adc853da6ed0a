#pragma once
// The General room: the interface language, applied at once to every open
// view. Its top keeps a slot (objectName "autostartSlot") for the
// start-at-login switch.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

QWidget *makeGeneralRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
