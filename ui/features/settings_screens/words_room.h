#pragma once
// The Words room: the custom dictionary's editor, then the text snippets'
// editor.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

QWidget *makeWordsRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
