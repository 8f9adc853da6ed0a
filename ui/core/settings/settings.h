#pragma once
// The user's dictation preferences: the settings record, its defaults,
// validation and storage.

#include "ui/core/base/host_platform.h"
#include "ui/core/base/storage.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <expected>

namespace orvik::ui {

struct DesktopSettings {
    QString backendUrl;
    QString authToken;  // never persisted: the session token lives in the keychain
    QString mode;
    QString inputLanguage;
    QString uiLanguage;
    QString outputLanguage;
    QString pasteBehavior;
    bool autoCopy = true;
    bool storeHistory = false;
    QString hotkey;
    QString hotkeyBehavior;
    QString silenceSensitivity;
    QString transcriptionModel;
    bool streamingTranscription = false;
    bool voiceCommandsEnabled = true;
    bool quietModeEnabled = false;
    bool showAdvancedSmartTransforms = false;
    bool voicePipelineV2Enabled = false;
    QMap<QString, QString> voicePipelineV2Strategy;  // input language code → "s1" … "s8"
    // The microphone chosen on this computer: the sound server's id for it
    // (empty: the system default) and its name, shown while it is
    // unplugged. Never synchronised: another device has other inputs.
    QString microphoneId;
    QString microphoneName;

    bool operator==(const DesktopSettings &) const = default;
};

// The dictation hotkey a new user starts with, and the one "Reset to
// default" restores. Alt+Space on a Mac and on Windows. On Linux the
// desktop takes Alt+Space (the window menu of GNOME, Xfce, MATE, Cinnamon
// and openbox, the launcher of KDE Plasma), so a new user's first press
// would never reach us; Ctrl+Alt+Space is left free by all of them and by
// the usual input-method switchers (Super+Space, Ctrl+Space). Alt+Space
// stays a valid choice everywhere.
QString defaultHotkey(HostPlatform platform = currentHostPlatform());

DesktopSettings defaultSettings();

// The record as a JSON object with all its fields.
QJsonObject settingsToJson(const DesktopSettings &settings);

// Overlays the given fields on the defaults and checks them. The first
// failing field (mode, pasteBehavior, backendUrl, inputLanguage, uiLanguage,
// outputLanguage, hotkey) gives the error; every other field falls back to
// its default when its value is unusable. A member holding null replaces
// the default by nothing.
std::expected<DesktopSettings, QString> validateSettings(const QJsonObject &partial);
std::expected<DesktopSettings, QString> validateSettings(const DesktopSettings &settings);

// The stored record, or the complete default record when nothing usable is
// stored (never a mix of stored and default fields).
DesktopSettings loadSettings(const Storage &storage);

// Validates and stores the record (with an empty authToken) and returns the
// validated record. A record that fails validation is not written, and the
// given record is returned as it is.
DesktopSettings saveSettings(Storage &storage, const DesktopSettings &settings);

// Forgets the stored record and the dictionary categories; the main window
// then starts again from the defaults.
void resetSettings(Storage &storage);

}  // namespace orvik::ui
