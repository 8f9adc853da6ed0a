/*
 * Turns the window-aware settings into compact JSON text and back, and keeps that text in the
 * local store under one key. parseWindowAwareSettings falls back to the defaults for a record that
 * is missing or malformed, and it reads each switch strictly. windowAwareSettingsJson writes every
 * field and keeps the rules in list order. WindowAwareSettingsStore parses the stored text again
 * on each read(). On write() it stores the record when it has a storage, and it emits changed() in
 * either case.
 */
#include "ui/features/catalogue/window_aware_settings.h"

#include "ui/core/base/storage_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvik::ui {

WindowAwareSettings defaultWindowAwareSettings()
{
    // Value-initialized: both switches off, no hotkey and no rules.
    return {};
}

const QStringList &suggestedHotkeys()
{
    // Built on the first call; the returned reference stays valid for the rest of the program.
    static const QStringList hotkeys{"Ctrl+Shift+J", "Ctrl+Alt+T", "Super+Shift+T"};
    return hotkeys;
}

WindowAwareSettings parseWindowAwareSettings(const std::optional<QString> &stored)
{
    // Nothing stored, including the case where the store has no storage.
    if (!stored)
        return defaultWindowAwareSettings();
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    // Unparsable text gives a null document, so it lands here like an array or a scalar.
    if (!document.isObject())
        return defaultWindowAwareSettings();
    const QJsonObject object = document.object();
    const QJsonValue hotkey = object.value(QLatin1StringView("selectionTransformHotkey"));
    // Each switch is compared with QJsonValue(true), so a missing key, the string "true" or the
    // number 1 all leave it off. A hotkey that is not a string becomes empty.
    return {
        .enabled = object.value(QLatin1StringView("enabled")) == QJsonValue(true),
        .selectionTransformEnabled = object.value(QLatin1StringView("selectionTransformEnabled")) == QJsonValue(true),
        .selectionTransformHotkey = hotkey.isString() ? hotkey.toString().trimmed() : QString(),
        .userRules = readAppUserRules(object.value(QLatin1StringView("userRules"))),
    };
}

QString windowAwareSettingsJson(const WindowAwareSettings &settings)
{
    QJsonArray rules;
    for (const AppUserRule &rule : settings.userRules)
        rules.append(toJson(rule));
    const QJsonObject object{
        {QStringLiteral("enabled"), settings.enabled},
        {QStringLiteral("selectionTransformEnabled"), settings.selectionTransformEnabled},
        {QStringLiteral("selectionTransformHotkey"), settings.selectionTransformHotkey},
        {QStringLiteral("userRules"), rules},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

WindowAwareSettingsStore::WindowAwareSettingsStore(Storage *storage, QObject *parent)
    : QObject(parent), storage_(storage)
{
}

WindowAwareSettings WindowAwareSettingsStore::read() const
{
    // With no storage this passes nullopt, so the read gives the defaults.
    return parseWindowAwareSettings(storage_ ? storage_->getItem(keys::kWindowAwareSettings) : std::nullopt);
}

WindowAwareSettings WindowAwareSettingsStore::write(const WindowAwareSettings &settings)
{
    if (storage_)
        storage_->setItem(keys::kWindowAwareSettings, windowAwareSettingsJson(settings));
    // Emitted even when storage_ is null and nothing was written.
    Q_EMIT changed();
    // Returns the argument as given, not a reread, so it skips the trimming and rule filtering
    // that parsing would apply.
    return settings;
}

}  // namespace orvik::ui
