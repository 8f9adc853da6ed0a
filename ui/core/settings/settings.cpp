/*
 * Validates, stores and restores the desktop settings. validateSettings lays a partial JSON record
 * over the defaults' JSON and checks each field. Mode, paste behaviour, backend URL, languages and
 * hotkey are strict, and the first bad one fails the whole call. The remaining fields fall back to
 * their defaults when they are missing or invalid. loadSettings and saveSettings pass every record
 * through validateSettings and always keep the stored authToken empty.
 */
#include "ui/core/settings/settings.h"

#include "ui/core/base/build_config.h"
#include "ui/core/base/languages.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/settings/hotkey.h"
#include "ui/i18n/translator.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace orvik::ui {
namespace {
const QStringList &modes()
{
    // These are the only accepted values for "mode".
    static const QStringList list{QStringLiteral("clean"), QStringLiteral("transcribe_only"),
                                  QStringLiteral("translate")};
    return list;
}

const QStringList &pasteBehaviors()
{
    // These are the only accepted values for "pasteBehavior".
    static const QStringList list{QStringLiteral("preview"), QStringLiteral("direct"), QStringLiteral("clipboard")};
    return list;
}

QString oneOfError(const QString &field, const QStringList &allowed)
{
    // For example, "mode must be one of: clean, transcribe_only, translate".
    return field + QStringLiteral(" must be one of: ") + allowed.join(QStringLiteral(", "));
}

// A required text field: trimmed, non-empty.
std::expected<QString, QString> requiredText(const QJsonObject &record, const QString &field)
{
    // A missing field gives an undefined value and is refused as "must be a string".
    const QJsonValue value = record.value(field);
    if (!value.isString())
        return std::unexpected(field + QStringLiteral(" must be a string"));
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(field + QStringLiteral(" must be non-empty"));
    return trimmed;
}

// A required choice among fixed values.
std::expected<QString, QString> requiredChoice(const QJsonObject &record, const QString &field,
                                               const QStringList &allowed)
{
    // A non-string value reads as empty, which is never among the allowed values, so it fails with
    // the list of choices; surrounding spaces are trimmed first.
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
    // " EN " is trimmed and lower-cased to "en" before the check against the allowed codes.
    const QString code = text->toLower();
    if (!allowed.contains(code))
        return std::unexpected(oneOfError(field, allowed));
    return code;
}

bool boolOr(const QJsonObject &record, const QString &field, bool fallback)
{
    const QJsonValue value = record.value(field);
    // Only a real JSON bool counts; "true" as a string or 1 gives the fallback.
    return value.isBool() ? value.toBool() : fallback;
}

// A name or id, trimmed: anything but a string of reasonable length
// gives the empty default.
QString shortTextOr(const QJsonObject &record, const QString &field)
{
    constexpr qsizetype kLongest = 512;
    const QJsonValue value = record.value(field);
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    // A string longer than 512 characters after trimming is dropped entirely rather than cut
    // short.
    return text.size() <= kLongest ? text : QString();
}

QString choiceOr(const QJsonObject &record, const QString &field, const QStringList &allowed, const QString &fallback)
{
    const QJsonValue value = record.value(field);
    // Unlike requiredChoice, the value is not trimmed, so " hold" falls back to the default.
    return value.isString() && allowed.contains(value.toString()) ? value.toString() : fallback;
}

QMap<QString, QString> defaultStrategies()
{
    QMap<QString, QString> map;
    // Every input language code starts with the strategy "s3".
    for (const QString &code : inputLanguageCodes())
        map.insert(code, QStringLiteral("s3"));
    return map;
}

QMap<QString, QString> strategiesFrom(const QJsonValue &value)
{
    QMap<QString, QString> map = defaultStrategies();
    if (!value.isObject())
        return map;
    static const QStringList allowed{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3"),
                                     QStringLiteral("s4"), QStringLiteral("s5"), QStringLiteral("s6"),
                                     QStringLiteral("s7"), QStringLiteral("s8")};
    const QJsonObject object = value.toObject();
    // Only keys that are already input language codes are read, so unknown keys are ignored, and
    // an entry with a value outside s1 to s8 keeps "s3".
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonValue entry = object.value(it.key());
        if (entry.isString() && allowed.contains(entry.toString()))
            it.value() = entry.toString();
    }
    return map;
}

}  // namespace

QString defaultHotkey(HostPlatform platform)
{
    // Linux gets the longer default chord; every other platform gets "Alt+Space".
    return platform == HostPlatform::Linux ? QStringLiteral("Ctrl+Alt+Space") : QStringLiteral("Alt+Space");
}

DesktopSettings defaultSettings()
{
    DesktopSettings s;
    s.backendUrl = defaultBackendUrl();
    s.authToken = QString();
    s.mode = QStringLiteral("clean");
    s.inputLanguage = QStringLiteral("auto");
    s.uiLanguage = QStringLiteral("auto");
    s.outputLanguage = QStringLiteral("English");
    s.pasteBehavior = QStringLiteral("direct");
    s.autoCopy = true;
    s.storeHistory = false;
    // The default hotkey is chosen for the platform this program runs on.
    s.hotkey = defaultHotkey();
    s.hotkeyBehavior = QStringLiteral("toggle");
    s.silenceSensitivity = QStringLiteral("medium");
    s.transcriptionModel = QStringLiteral("auto");
    s.streamingTranscription = false;
    s.voiceCommandsEnabled = true;
    s.quietModeEnabled = false;
    s.showAdvancedSmartTransforms = false;
    s.voicePipelineV2Enabled = false;
    s.voicePipelineV2Strategy = defaultStrategies();
    s.microphoneId = QString();
    s.microphoneName = QString();
    return s;
}

QJsonObject settingsToJson(const DesktopSettings &s)
{
    QJsonObject strategies;
    // The strategy map is written out as a JSON object keyed by language code.
    for (auto it = s.voicePipelineV2Strategy.cbegin(); it != s.voicePipelineV2Strategy.cend(); ++it)
        strategies.insert(it.key(), it.value());
    return QJsonObject{
        {QStringLiteral("backendUrl"), s.backendUrl},
        {QStringLiteral("authToken"), s.authToken},
        {QStringLiteral("mode"), s.mode},
        {QStringLiteral("inputLanguage"), s.inputLanguage},
        {QStringLiteral("uiLanguage"), s.uiLanguage},
        {QStringLiteral("outputLanguage"), s.outputLanguage},
        {QStringLiteral("pasteBehavior"), s.pasteBehavior},
        {QStringLiteral("autoCopy"), s.autoCopy},
        {QStringLiteral("storeHistory"), s.storeHistory},
        {QStringLiteral("hotkey"), s.hotkey},
        {QStringLiteral("hotkeyBehavior"), s.hotkeyBehavior},
        {QStringLiteral("silenceSensitivity"), s.silenceSensitivity},
        {QStringLiteral("transcriptionModel"), s.transcriptionModel},
        {QStringLiteral("streamingTranscription"), s.streamingTranscription},
        {QStringLiteral("voiceCommandsEnabled"), s.voiceCommandsEnabled},
        {QStringLiteral("quietModeEnabled"), s.quietModeEnabled},
        {QStringLiteral("showAdvancedSmartTransforms"), s.showAdvancedSmartTransforms},
        {QStringLiteral("voicePipelineV2Enabled"), s.voicePipelineV2Enabled},
        {QStringLiteral("voicePipelineV2Strategy"), strategies},
        {QStringLiteral("microphoneId"), s.microphoneId},
        {QStringLiteral("microphoneName"), s.microphoneName},
    };
}

std::expected<DesktopSettings, QString> validateSettings(const QJsonObject &partial)
{
    const DesktopSettings defaults = defaultSettings();
    // The defaults are written as JSON first, so a partial record only has to carry the fields it
    // changes.
    QJsonObject record = settingsToJson(defaults);
    for (auto it = partial.begin(); it != partial.end(); ++it)
        record.insert(it.key(), it.value());

    DesktopSettings s = defaults;

    // The strict fields are checked in this order, and only the first failure's text is returned.
    auto mode = requiredChoice(record, QStringLiteral("mode"), modes());
    if (!mode)
        return std::unexpected(mode.error());
    s.mode = *mode;

    auto paste = requiredChoice(record, QStringLiteral("pasteBehavior"), pasteBehaviors());
    if (!paste)
        return std::unexpected(paste.error());
    s.pasteBehavior = *paste;

    auto backend = requiredText(record, QStringLiteral("backendUrl"));
    if (!backend)
        return std::unexpected(backend.error());
    // The backend URL is only trimmed and required to be non-empty; its form is not checked here.
    s.backendUrl = *backend;

    auto input = requiredLanguage(record, QStringLiteral("inputLanguage"), inputLanguageCodes());
    if (!input)
        return std::unexpected(input.error());
    s.inputLanguage = *input;

    auto ui = requiredLanguage(record, QStringLiteral("uiLanguage"), uiLanguageCodes());
    if (!ui)
        return std::unexpected(ui.error());
    s.uiLanguage = *ui;

    auto output = requiredText(record, QStringLiteral("outputLanguage"));
    if (!output)
        return std::unexpected(output.error());
    // Any non-empty output language text is accepted, since it is not checked against a list.
    s.outputLanguage = *output;

    auto hotkeyText = requiredText(record, QStringLiteral("hotkey"));
    if (!hotkeyText)
        return std::unexpected(hotkeyText.error());
    auto hotkey = validateHotkey(*hotkeyText);
    // The reason validateHotkey gives is replaced by the English invalid-hotkey template with the
    // hotkey text filled in.
    if (!hotkey)
        return std::unexpected(i18n::fillTemplate(i18n::englishText(QStringLiteral("settings.hotkey.error.invalid")),
                                                  QStringLiteral("{hotkey}"), *hotkeyText));
    // The normalised spelling is stored, so "shift+alt+k" is kept as "Alt+Shift+K".
    s.hotkey = hotkey->normalised;

    const QJsonValue token = record.value(QStringLiteral("authToken"));
    // The token is never required; a non-string value gives an empty token.
    s.authToken = token.isString() ? token.toString().trimmed() : QString();

    s.autoCopy = boolOr(record, QStringLiteral("autoCopy"), defaults.autoCopy);
    s.storeHistory = boolOr(record, QStringLiteral("storeHistory"), defaults.storeHistory);
    s.hotkeyBehavior = choiceOr(record, QStringLiteral("hotkeyBehavior"),
                                {QStringLiteral("toggle"), QStringLiteral("hold"), QStringLiteral("auto_stop")},
                                defaults.hotkeyBehavior);
    s.silenceSensitivity = choiceOr(record, QStringLiteral("silenceSensitivity"),
                                    {QStringLiteral("short"), QStringLiteral("medium"), QStringLiteral("long")},
                                    defaults.silenceSensitivity);
    s.transcriptionModel = choiceOr(record, QStringLiteral("transcriptionModel"),
                                    {QStringLiteral("auto"), QStringLiteral("groq-whisper-large-v3-turbo"),
                                     QStringLiteral("groq-whisper-large-v3"), QStringLiteral("openai-whisper-1")},
                                    defaults.transcriptionModel);
    s.streamingTranscription =
        boolOr(record, QStringLiteral("streamingTranscription"), defaults.streamingTranscription);
    s.voiceCommandsEnabled = boolOr(record, QStringLiteral("voiceCommandsEnabled"), defaults.voiceCommandsEnabled);
    s.quietModeEnabled = boolOr(record, QStringLiteral("quietModeEnabled"), defaults.quietModeEnabled);
    s.showAdvancedSmartTransforms =
        boolOr(record, QStringLiteral("showAdvancedSmartTransforms"), defaults.showAdvancedSmartTransforms);
    s.voicePipelineV2Enabled =
        boolOr(record, QStringLiteral("voicePipelineV2Enabled"), defaults.voicePipelineV2Enabled);
    // A missing or non-object strategy value gives the all-"s3" defaults.
    s.voicePipelineV2Strategy = strategiesFrom(record.value(QStringLiteral("voicePipelineV2Strategy")));
    s.microphoneId = shortTextOr(record, QStringLiteral("microphoneId"));
    // A name without an input names nothing.
    s.microphoneName = s.microphoneId.isEmpty() ? QString() : shortTextOr(record, QStringLiteral("microphoneName"));
    return s;
}

std::expected<DesktopSettings, QString> validateSettings(const DesktopSettings &settings)
{
    // Settings are validated by going through their JSON form, which applies the same rules and
    // normalisation as a partial record.
    return validateSettings(settingsToJson(settings));
}

DesktopSettings loadSettings(const Storage &storage)
{
    const std::optional<QString> stored = storage.getItem(keys::kSettings);
    // When nothing is stored, or the stored text is empty, the defaults are used.
    if (!stored || stored->isEmpty())
        return defaultSettings();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    // Text that is not valid JSON, or JSON that is not an object, also gives the defaults.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return defaultSettings();
    QJsonObject record = doc.object();
    // Any token found in storage is blanked before validation, so a loaded settings record never
    // carries one.
    record.insert(QStringLiteral("authToken"), QString());
    auto validated = validateSettings(record);
    // A stored record that fails validation is replaced by the defaults as a whole; none of its
    // fields are kept.
    return validated ? *validated : defaultSettings();
}

DesktopSettings saveSettings(Storage &storage, const DesktopSettings &settings)
{
    auto validated = validateSettings(settings);
    // Invalid settings are returned unchanged, and storage is not written.
    if (!validated)
        return settings;
    QJsonObject record = settingsToJson(*validated);
    // The stored copy always has an empty token, while the returned settings keep the validated
    // token.
    record.insert(QStringLiteral("authToken"), QString());
    storage.setItem(keys::kSettings, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    return *validated;
}

void resetSettings(Storage &storage)
{
    // A reset also removes the stored dictionary categories, not only the settings.
    storage.removeItem(keys::kSettings);
    storage.removeItem(keys::kDictionaryCategories);
}

}  // namespace orvik::ui
