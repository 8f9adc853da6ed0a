/*
 * Copies the six shared values out of the desktop settings and turns them into one string, so that
 * two sets of values can be compared through it.
 */
#include "ui/core/settings/synced_settings.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvik::ui {

SyncedSettings syncedSettingsOf(const DesktopSettings &s)
{
    return SyncedSettings{
        .mode = s.mode,
        .inputLanguage = s.inputLanguage,
        .outputLanguage = s.outputLanguage,
        .pasteBehavior = s.pasteBehavior,
        .autoCopy = s.autoCopy,
        .hotkey = s.hotkey,
    };
}

QString syncedSettingsSignature(const SyncedSettings &synced)
{
    // The array keeps the field order, so the signature changes whenever any one value changes,
    // and autoCopy stays a JSON boolean rather than text.
    const QJsonArray values{synced.mode,          synced.inputLanguage, synced.outputLanguage,
                            synced.pasteBehavior, synced.autoCopy,      synced.hotkey};
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

}  // namespace orvik::ui
