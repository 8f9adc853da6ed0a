#pragma once
// The Language & modes room: the spoken language, the dictation mode and
// the language the translate mode writes in. Nothing here can change while
// a recording runs, since the running dictation was started with them.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

QWidget *makeLanguageRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
