#pragma once
// Synced-settings values the settings sync tests start from.

#include "ui/core/settings/settings.h"
#include "ui/core/settings/synced_settings.h"

namespace orvik::test {

inline ui::SyncedSettings defaultSynced()
{
    return ui::syncedSettingsOf(ui::defaultSettings());
}

inline ui::SyncedSettings syncedWithMode(const QString &mode)
{
    ui::SyncedSettings s = defaultSynced();
    s.mode = mode;
    return s;
}

}  // namespace orvik::test
