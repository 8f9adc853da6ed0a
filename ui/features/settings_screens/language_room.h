#pragma once
// The Language & modes room: the spoken language, the dictation mode, the
// language the translate mode writes in and the microphone. Nothing here can
// change while a recording runs, since the running dictation was started
// with them.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

QWidget *makeLanguageRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
