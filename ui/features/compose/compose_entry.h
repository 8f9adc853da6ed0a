#pragma once
// Compose's place in the Connected & advanced room: its heading and the
// button that opens it over the main window.

#include <QWidget>

namespace orvik::ui {

class SettingsHost;

QWidget *makeComposeEntry(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
