#pragma once
// The Privacy & History room: whether dictations are kept in History, the
// privacy receipts, and the places below them where the privacy and data
// controls and the consent choices are mounted.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

// The room's widget. Its slots ("privacyReceiptsSlot", holding the
// receipts, and the empty "privacyActionsSlot" and "consentSlot") each carry
// a vertical layout for the panel that fills it.
QWidget *makePrivacyHistoryRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
