#pragma once
// The Privacy & History room: whether dictations are kept in History, the
// privacy receipts, and below them the privacy and data controls.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

namespace orvik::ui {

// The room's widget. Its slots ("privacyReceiptsSlot", holding the
// receipts, and "privacyActionsSlot", holding the privacy and data controls
// where the host keeps a consent state) each carry a vertical layout for the
// panel that fills it.
QWidget *makePrivacyHistoryRoom(SettingsHost &host, QWidget *parent);

}  // namespace orvik::ui
