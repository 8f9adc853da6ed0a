#pragma once
// Reads and writes the account's synced settings on the service
// (/api/desktop/settings), translating between their local and wire forms.

#include "ui/core/settings/synced_settings.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <expected>

class QNetworkAccessManager;

namespace orvik::ui {

using SyncedSettingsOutcome = std::expected<SyncedSettings, QString>;

// The local values checked as settings and put in wire form (mode
// "transcribe_only" → "exact_dictation", "clean" → "clean_writing", output
// language name → code, hotkey normalised); the validation error otherwise.
std::expected<QJsonObject, QString> syncedSettingsToWire(const SyncedSettings &settings);

// The service's `settings` object in local form, checked as settings over
// the defaults; a missing or non-boolean auto_copy counts as true.
SyncedSettingsOutcome syncedSettingsFromWire(const QJsonObject &wire);

// Copyable: a running call keeps its own copy, so the caller may replace
// the client (a new base URL) meanwhile.
class SettingsSyncClient {
public:
    // `backendUrl` is checked by the base URL rule on every call.
    SettingsSyncClient(QNetworkAccessManager &network, QString backendUrl);

    QCoro::Task<SyncedSettingsOutcome> getSettings(QString sessionToken);
    // Sends the values and returns what the service now holds.
    QCoro::Task<SyncedSettingsOutcome> updateSettings(QString sessionToken, SyncedSettings settings);

    const QString &backendUrl() const { return backendUrl_; }

private:
    QNetworkAccessManager *network_;
    QString backendUrl_;
};

}  // namespace orvik::ui
