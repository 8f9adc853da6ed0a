#pragma once
// The Privacy & History room: whether dictations are kept in History, and
// the places below it where the privacy receipts, the privacy and data
// controls and the consent choices are mounted.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

// The room's widget. Its empty slots ("privacyReceiptsSlot",
// "privacyActionsSlot", "consentSlot") each carry a vertical layout for the
// panel that fills it.
QWidget *makePrivacyHistoryRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
