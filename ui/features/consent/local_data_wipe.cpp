/*
 * Carries out the local-data reset and words its result. wipeLocalData removes the prefixed store
 * entries and, through the bridge, the keychain session, collecting a report that
 * localDataWipeStatus turns into one translated line.
 */
#include "ui/features/consent/local_data_wipe.h"

#include "ui/core/base/storage_keys.h"
#include "ui/core/service/bridge_call.h"

#include <QDebug>

namespace orvik::ui {

QCoro::Task<LocalDataWipeReport> wipeLocalData(Storage &local, bridge::Bridge *bridge)
{
    LocalDataWipeReport report;
    for (const QString &key : local.keys()) {
        // Only keys under kWipePrefix go; every other entry stays.
        if (!key.startsWith(keys::kWipePrefix))
            continue;
        // The stores never fail a removal (storage.h); only the keychain can.
        local.removeItem(key);
        ++report.removed;
    }
    if (!bridge) {
        // Without a native layer the keychain step is not an error, and the status then uses the
        // plain wording.
        report.keychainCleared = QStringLiteral("skipped");
    } else {
        const bridge::Result cleared = co_await invokeCommand(*bridge, QStringLiteral("orvik_secure_session_clear"));
        if (cleared) {
            report.keychainCleared = QStringLiteral("yes");
        } else {
            report.keychainCleared = QStringLiteral("no");
            report.errors.append(QStringLiteral("failed to clear keychain: %1").arg(cleared.error()));
        }
    }
    if (!report.errors.isEmpty())
        qWarning().noquote() << "local-data reset errors" << report.errors;
    co_return report;
}

QString localDataWipeStatus(const i18n::Translator &texts, const LocalDataWipeReport &report)
{
    const QString cleared = texts.plural(QStringLiteral("privacy_data.local_entries"), report.removed);
    // Errors here come only from the keychain step, so the failed count is at most 1.
    if (!report.errors.isEmpty()) {
        const QString failed = texts.plural(QStringLiteral("privacy_data.entries"), report.errors.size());
        QString text = i18n::fillTemplate(texts.t(QStringLiteral("privacy_data.wiped_with_errors")),
                                          QStringLiteral("{cleared}"), cleared);
        return i18n::fillTemplate(text, QStringLiteral("{failed}"), failed);
    }
    // No errors means the keychain is "yes" or "skipped". For example, 3 entries removed with
    // "yes" gives the with-keychain text, its {cleared} filled with the plural form for 3.
    const QString key = report.keychainCleared == QLatin1StringView("yes")
                            ? QStringLiteral("privacy_data.wiped_with_keychain")
                            : QStringLiteral("privacy_data.wiped");
    return i18n::fillTemplate(texts.t(key), QStringLiteral("{cleared}"), cleared);
}

}  // namespace orvik::ui
