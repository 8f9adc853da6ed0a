#pragma once
// The Account room of the settings: who is signed in on this computer, the
// plan and today's minutes, the account's devices, the keychain warning,
// the web dashboard and signing out; a way back to the sign-in form when
// nobody is signed in.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

QWidget *makeAccountRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
