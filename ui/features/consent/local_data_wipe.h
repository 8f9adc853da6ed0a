#pragma once
// "Delete all local data": every local-store entry of the desktop app's own
// records (settings, consent, the settings-sync acknowledgement) and the
// session saved in the OS keychain. Other local entries (app rules, the
// rewrite agreement, dictionary, snippets, update dismissals) stay.

#include "bridge/bridge.h"
#include "ui/core/base/storage.h"
#include "ui/i18n/translator.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace orvik::ui {

struct LocalDataWipeReport {
    int removed = 0;
    // "yes", "no", or "skipped" without a native layer.
    QString keychainCleared;
    QStringList errors;
};

// Removes the entries, then the keychain session (when there is a native
// layer). What could be removed stays removed when a later step fails.
QCoro::Task<LocalDataWipeReport> wipeLocalData(Storage &local, bridge::Bridge *bridge);

// The status line after a wipe.
QString localDataWipeStatus(const i18n::Translator &texts, const LocalDataWipeReport &report);

}  // namespace orvik::ui
