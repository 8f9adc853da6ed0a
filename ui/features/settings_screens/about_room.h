#pragma once
// The About room: the application's version, the place of the update row,
// and the keyboard shortcuts, the changelog and the privacy policy.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

QWidget *makeAboutRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
