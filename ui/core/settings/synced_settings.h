#pragma once
// The six settings kept in step with the service for a signed-in account.

#include "ui/core/settings/settings.h"

#include <QString>

namespace orvik::ui {

struct SyncedSettings {
    QString mode;
    QString inputLanguage;
    QString outputLanguage;
    QString pasteBehavior;
    bool autoCopy = true;
    QString hotkey;

    bool operator==(const SyncedSettings &) const = default;
};

SyncedSettings syncedSettingsOf(const DesktopSettings &settings);

// The compact JSON array of the six values in field order, e.g.
// ["clean","auto","English","direct",true,"Alt+Space"]. Two subsets are the
// same exactly when their signatures are equal.
QString syncedSettingsSignature(const SyncedSettings &synced);

}  // namespace orvik::ui
