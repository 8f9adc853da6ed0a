#include "ui/core/settings/settings.h"

#include "ui/core/base/build_config.h"
#include "ui/core/settings/hotkey.h"
#include "ui/core/base/languages.h"
#include "ui/core/base/storage_keys.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace orvik::ui {
namespace {

using namespace Qt::StringLiterals;

const QStringList &modes()
{
    static const QStringList list{u"clean"_s, u"transcribe_only"_s, u"translate"_s};
    return list;
}

const QStringList &pasteBehaviors()
{
    static const QStringList list{u"preview"_s, u"direct"_s, u"clipboard"_s};
    return list;
}

QString oneOfError(const QString &field, const QStringList &allowed)
{
    return field + u" must be one of: "_s + allowed.join(u", "_s);
}

// A required text field: trimmed, non-empty.
std::expected<QString, QString> requiredText(const QJsonObject &record, const QString &field)
{
    const QJsonValue value = record.value(field);
    if (!value.isString())
        return std::unexpected(field + u" must be a string"_s);
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(field + u" must be non-empty"_s);
    return trimmed;
}

// A required choice among fixed values.
std::expected<QString, QString> requiredChoice(const QJsonObject &record, const QString &field,
                                               const QStringList &allowed)
{
    const QString value = record.value(field).toString().trimmed();
    if (!allowed.contains(value))
        return std::unexpected(oneOfError(field, allowed));
    return value;
}

// A language code: trimmed and lower-cased, then one of the allowed codes.
std::expected<QString, QString> requiredLanguage(const QJsonObject &record, const QString &field,
                                                 const QStringList &allowed)
{
    auto text = requiredText(record, field);
    if (!text)
        return text;
    const QString code = text->toLower();
    if (!allowed.contains(code))
        return std::unexpected(oneOfError(field, allowed));
    return code;
}

bool boolOr(const QJsonObject &record, const QString &field, bool fallback)
{
    const QJsonValue value = record.value(field);
    return value.isBool() ? value.toBool() : fallback;
}

QString choiceOr(const QJsonObject &record, const QString &field, const QStringList &allowed,
                 const QString &fallback)
{
    const QJsonValue value = record.value(field);
    return value.isString() && allowed.contains(value.toString()) ? value.toString() : fallback;
}

QMap<QString, QString> defaultStrategies()
{
    QMap<QString, QString> map;
    for (const QString &code : inputLanguageCodes())
        map.insert(code, u"s3"_s);
    return map;
}

QMap<QString, QString> strategiesFrom(const QJsonValue &value)
{
    QMap<QString, QString> map = defaultStrategies();
    if (!value.isObject())
        return map;
    static const QStringList allowed{u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s, u"s5"_s, u"s6"_s, u"s7"_s, u"s8"_s};
    const QJsonObject object = value.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonValue entry = object.value(it.key());
        if (entry.isString() && allowed.contains(entry.toString()))
            it.value() = entry.toString();
    }
    return map;
}

}  // namespace

DesktopSettings defaultSettings()
{
    DesktopSettings s;
    s.backendUrl = defaultBackendUrl();
    s.authToken = QString();
    s.mode = u"clean"_s;
    s.inputLanguage = u"auto"_s;
    s.uiLanguage = u"auto"_s;
    s.outputLanguage = u"English"_s;
    s.pasteBehavior = u"direct"_s;
    s.autoCopy = true;
    s.storeHistory = false;
    s.hotkey = u"Alt+Space"_s;
    s.hotkeyBehavior = u"toggle"_s;
    s.silenceSensitivity = u"medium"_s;
    s.transcriptionModel = u"auto"_s;
    s.streamingTranscription = false;
    s.voiceCommandsEnabled = true;
    s.quietModeEnabled = false;
    s.showAdvancedSmartTransforms = false;
    s.voicePipelineV2Enabled = false;
    s.voicePipelineV2Strategy = defaultStrategies();
    return s;
}

QJsonObject settingsToJson(const DesktopSettings &s)
{
    QJsonObject strategies;
    for (auto it = s.voicePipelineV2Strategy.cbegin(); it != s.voicePipelineV2Strategy.cend(); ++it)
        strategies.insert(it.key(), it.value());
    return QJsonObject{
        {u"backendUrl"_s, s.backendUrl},
        {u"authToken"_s, s.authToken},
        {u"mode"_s, s.mode},
        {u"inputLanguage"_s, s.inputLanguage},
        {u"uiLanguage"_s, s.uiLanguage},
        {u"outputLanguage"_s, s.outputLanguage},
        {u"pasteBehavior"_s, s.pasteBehavior},
        {u"autoCopy"_s, s.autoCopy},
        {u"storeHistory"_s, s.storeHistory},
        {u"hotkey"_s, s.hotkey},
        {u"hotkeyBehavior"_s, s.hotkeyBehavior},
        {u"silenceSensitivity"_s, s.silenceSensitivity},
        {u"transcriptionModel"_s, s.transcriptionModel},
        {u"streamingTranscription"_s, s.streamingTranscription},
        {u"voiceCommandsEnabled"_s, s.voiceCommandsEnabled},
        {u"quietModeEnabled"_s, s.quietModeEnabled},
        {u"showAdvancedSmartTransforms"_s, s.showAdvancedSmartTransforms},
        {u"voicePipelineV2Enabled"_s, s.voicePipelineV2Enabled},
        {u"voicePipelineV2Strategy"_s, strategies},
    };
}

std::expected<DesktopSettings, QString> validateSettings(const QJsonObject &partial)
{
    const DesktopSettings defaults = defaultSettings();
    QJsonObject record = settingsToJson(defaults);
    for (auto it = partial.begin(); it != partial.end(); ++it)
        record.insert(it.key(), it.value());

    DesktopSettings s = defaults;

    auto mode = requiredChoice(record, u"mode"_s, modes());
    if (!mode)
        return std::unexpected(mode.error());
    s.mode = *mode;

    auto paste = requiredChoice(record, u"pasteBehavior"_s, pasteBehaviors());
    if (!paste)
        return std::unexpected(paste.error());
    s.pasteBehavior = *paste;

    auto backend = requiredText(record, u"backendUrl"_s);
    if (!backend)
        return std::unexpected(backend.error());
    s.backendUrl = *backend;

    auto input = requiredLanguage(record, u"inputLanguage"_s, inputLanguageCodes());
    if (!input)
        return std::unexpected(input.error());
    s.inputLanguage = *input;

    auto ui = requiredLanguage(record, u"uiLanguage"_s, uiLanguageCodes());
    if (!ui)
        return std::unexpected(ui.error());
    s.uiLanguage = *ui;

    auto output = requiredText(record, u"outputLanguage"_s);
    if (!output)
        return std::unexpected(output.error());
    s.outputLanguage = *output;

    auto hotkeyText = requiredText(record, u"hotkey"_s);
    if (!hotkeyText)
        return std::unexpected(hotkeyText.error());
    auto hotkey = validateHotkey(*hotkeyText);
    if (!hotkey)
        return std::unexpected(u"hotkey is not a valid accelerator: \"%1\""_s.arg(*hotkeyText));
    s.hotkey = hotkey->normalised;

    const QJsonValue token = record.value(u"authToken"_s);
    s.authToken = token.isString() ? token.toString().trimmed() : QString();

    s.autoCopy = boolOr(record, u"autoCopy"_s, defaults.autoCopy);
    s.storeHistory = boolOr(record, u"storeHistory"_s, defaults.storeHistory);
    s.hotkeyBehavior =
        choiceOr(record, u"hotkeyBehavior"_s, {u"toggle"_s, u"hold"_s, u"auto_stop"_s}, defaults.hotkeyBehavior);
    s.silenceSensitivity = choiceOr(record, u"silenceSensitivity"_s, {u"short"_s, u"medium"_s, u"long"_s},
                                    defaults.silenceSensitivity);
    s.transcriptionModel = choiceOr(record, u"transcriptionModel"_s,
                                    {u"auto"_s, u"groq-whisper-large-v3-turbo"_s, u"groq-whisper-large-v3"_s,
                                     u"openai-whisper-1"_s},
                                    defaults.transcriptionModel);
    s.streamingTranscription = boolOr(record, u"streamingTranscription"_s, defaults.streamingTranscription);
    s.voiceCommandsEnabled = boolOr(record, u"voiceCommandsEnabled"_s, defaults.voiceCommandsEnabled);
    s.quietModeEnabled = boolOr(record, u"quietModeEnabled"_s, defaults.quietModeEnabled);
    s.showAdvancedSmartTransforms =
        boolOr(record, u"showAdvancedSmartTransforms"_s, defaults.showAdvancedSmartTransforms);
    s.voicePipelineV2Enabled = boolOr(record, u"voicePipelineV2Enabled"_s, defaults.voicePipelineV2Enabled);
    s.voicePipelineV2Strategy = strategiesFrom(record.value(u"voicePipelineV2Strategy"_s));
    return s;
}

std::expected<DesktopSettings, QString> validateSettings(const DesktopSettings &settings)
{
    return validateSettings(settingsToJson(settings));
}

DesktopSettings loadSettings(const Storage &storage)
{
    const std::optional<QString> stored = storage.getItem(keys::kSettings);
    if (!stored || stored->isEmpty())
        return defaultSettings();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return defaultSettings();
    QJsonObject record = doc.object();
    record.insert(u"authToken"_s, QString());
    auto validated = validateSettings(record);
    return validated ? *validated : defaultSettings();
}

DesktopSettings saveSettings(Storage &storage, const DesktopSettings &settings)
{
    auto validated = validateSettings(settings);
    if (!validated)
        return settings;
    QJsonObject record = settingsToJson(*validated);
    record.insert(u"authToken"_s, QString());
    storage.setItem(keys::kSettings, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    return *validated;
}

void resetSettings(Storage &storage)
{
    storage.removeItem(keys::kSettings);
    storage.removeItem(keys::kDictionaryCategories);
}

}  // namespace orvik::ui
