#pragma once
// Builds one settings room's widget. Each room reads the live values from
// the host whenever the host announces a change, and writes through it.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

QWidget *makeSettingsRoom(const QString &roomId, SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
