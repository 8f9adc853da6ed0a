// The settings record: defaults, the order of validation and storage.

#include "ui/core/base/build_config.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/settings/settings.h"

#include "tests/support/qt_printers.h"
#include "tests/ui/support/fake_storage.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::FlakyStorage;

namespace {

// A malformed literal parses to an empty object, which validateSettings treats as all defaults.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QString stored(const Storage &storage)
{
    // The stored record's text, or an empty string when none is stored.
    return storage.getItem(keys::kSettings).value_or(QString());
}

// Settings with a token and a hotkey spelled as typed.
DesktopSettings typedSettings()
{
    DesktopSettings s = defaultSettings();
    // The token and the raw "cmd+return" let the save tests check that the token is not written
    // and that the hotkey becomes "Cmd+Enter".
    s.authToken = QStringLiteral("secret-token");
    s.hotkey = QStringLiteral("cmd+return");
    return s;
}

}  // namespace

TEST(Settings, DefaultsAreTheWholeRecord)
{
    const DesktopSettings d = defaultSettings();
    EXPECT_EQ(d.backendUrl, defaultBackendUrl());
    EXPECT_EQ(d.mode, QStringLiteral("clean"));
    EXPECT_EQ(d.inputLanguage, QStringLiteral("auto"));
    EXPECT_EQ(d.uiLanguage, QStringLiteral("auto"));
    EXPECT_EQ(d.outputLanguage, QStringLiteral("English"));
    EXPECT_EQ(d.pasteBehavior, QStringLiteral("direct"));
    EXPECT_TRUE(d.autoCopy);
    EXPECT_FALSE(d.storeHistory);
    // Alt+Space is the desktop's own on Linux; Ctrl+Alt+Space is free there.
    EXPECT_EQ(d.hotkey, QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_EQ(defaultHotkey(HostPlatform::Linux), QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_EQ(defaultHotkey(HostPlatform::Windows), QStringLiteral("Alt+Space"));
    EXPECT_EQ(defaultHotkey(HostPlatform::Mac), QStringLiteral("Alt+Space"));
    EXPECT_EQ(d.hotkeyBehavior, QStringLiteral("toggle"));
    EXPECT_EQ(d.silenceSensitivity, QStringLiteral("medium"));
    EXPECT_EQ(d.transcriptionModel, QStringLiteral("auto"));
    EXPECT_TRUE(d.voiceCommandsEnabled);
    // One strategy entry per input-language code, plus auto.
    EXPECT_EQ(d.voicePipelineV2Strategy.keys(),
              (QStringList{"auto", "de", "en", "es", "fr", "he", "ja", "pt", "ru", "zh"}));
    // settingsToJson writes 21 keys, and an empty object validates to exactly these defaults, so
    // every field is optional on input.
    EXPECT_EQ(settingsToJson(d).size(), 21);
    EXPECT_EQ(validateSettings(QJsonObject{}), d);
}

TEST(Settings, DeveloperBuildsTakeTheBackendFromTheEnvironment)
{
    // The value is trimmed. The variable is removed straight after reading so later tests get the
    // built-in default.
    qputenv("ORVIK_BACKEND_URL", " http://127.0.0.1:9999 ");
    const QString fromTheEnvironment = defaultBackendUrl();
    qunsetenv("ORVIK_BACKEND_URL");
    EXPECT_EQ(fromTheEnvironment, QStringLiteral("http://127.0.0.1:9999"));
}

TEST(Settings, WithoutTheEnvironmentTheBuiltInBackendIsTheDefault)
{
    qunsetenv("ORVIK_BACKEND_URL");
    // The built-in address comes from the build configuration as ORVIK_TEST_DEFAULT_BACKEND_URL.
    EXPECT_EQ(defaultBackendUrl(), QStringLiteral(ORVIK_TEST_DEFAULT_BACKEND_URL));
}

// Each case has several bad fields, and the error names the first in the order mode,
// pasteBehavior, backendUrl, inputLanguage, uiLanguage, outputLanguage, hotkey. A null mode gets
// the list message, while a null, numeric or boolean value elsewhere gets "must be a string".
// Blank text gets "must be non-empty", and the hotkey message quotes the trimmed value.
TEST(Settings, FirstFailingFieldInCheckOrderGivesTheError)
{
    const struct {
        const char *partial;
        const char *error;
    } cases[] = {
        {R"({"mode":"exact","pasteBehavior":"x","backendUrl":""})",
         "mode must be one of: clean, transcribe_only, translate"},
        {R"({"mode":null})", "mode must be one of: clean, transcribe_only, translate"},
        {R"({"pasteBehavior":"type","backendUrl":""})", "pasteBehavior must be one of: preview, direct, clipboard"},
        {R"({"backendUrl":"   ","inputLanguage":"xx"})", "backendUrl must be non-empty"},
        {R"({"backendUrl":null})", "backendUrl must be a string"},
        {R"({"backendUrl":42})", "backendUrl must be a string"},
        {R"({"inputLanguage":"klingon","uiLanguage":"xx"})",
         "inputLanguage must be one of: auto, en, he, ru, es, fr, de, pt, zh, ja"},
        {R"({"inputLanguage":null})", "inputLanguage must be a string"},
        {R"({"inputLanguage":" "})", "inputLanguage must be non-empty"},
        {R"({"uiLanguage":"es","outputLanguage":""})", "uiLanguage must be one of: auto, en, he, ru"},
        {R"({"outputLanguage":"  ","hotkey":"bad"})", "outputLanguage must be non-empty"},
        {R"({"outputLanguage":false})", "outputLanguage must be a string"},
        {R"({"hotkey":"  Ctrl+Foo "})", R"(hotkey is not a valid accelerator: "Ctrl+Foo")"},
        {R"({"hotkey":""})", "hotkey must be non-empty"},
        {R"({"hotkey":null})", "hotkey must be a string"},
    };
    for (const auto &c : cases) {
        const auto result = validateSettings(json(c.partial));
        ASSERT_FALSE(result) << c.partial;
        EXPECT_EQ(result.error(), QString::fromUtf8(c.error)) << c.partial;
    }
}

TEST(Settings, RequiredFieldsAreTrimmedLowerCasedAndNormalised)
{
    // Text fields are trimmed. Language codes are lower-cased ("HE" to "he", "Ru" to "ru") while
    // outputLanguage keeps its case. backendUrl keeps its trailing slash, and the hotkey is
    // normalised.
    const auto s = validateSettings(json(R"({"mode":" translate ","backendUrl":"  https://a.example/ ",
        "inputLanguage":" HE ","uiLanguage":"Ru","outputLanguage":" French ","hotkey":" shift + alt + k",
        "authToken":"  tok  "})"));
    ASSERT_TRUE(s) << s.error().toStdString();
    EXPECT_EQ(s->mode, QStringLiteral("translate"));
    EXPECT_EQ(s->backendUrl, QStringLiteral("https://a.example/"));
    EXPECT_EQ(s->inputLanguage, QStringLiteral("he"));
    EXPECT_EQ(s->uiLanguage, QStringLiteral("ru"));
    EXPECT_EQ(s->outputLanguage, QStringLiteral("French"));
    EXPECT_EQ(s->hotkey, QStringLiteral("Alt+Shift+K"));
    EXPECT_EQ(s->authToken, QStringLiteral("tok"));
    // A non-string token becomes empty instead of failing validation.
    EXPECT_EQ(validateSettings(json(R"({"authToken":17})"))->authToken, QString());
}

TEST(Settings, OtherFieldsQuietlyFallBackToTheirDefaults)
{
    // Soft fields never fail validation: a wrong type or unknown value falls back to its default,
    // so "yes" for autoCopy and 1 for streamingTranscription are ignored, while any text is kept
    // for transcriptionModel. In the strategy map "s5" is kept, "s9" and the number 5 become "s3",
    // and the unknown key "xx" is dropped.
    const auto s = validateSettings(json(R"({"autoCopy":"yes","storeHistory":true,"hotkeyBehavior":"push",
        "silenceSensitivity":3,"transcriptionModel":"openai-whisper-1","streamingTranscription":1,
        "voiceCommandsEnabled":false,"voicePipelineV2Enabled":null,
        "voicePipelineV2Strategy":{"en":"s5","he":"s9","ru":5,"xx":"s1"}})"));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->autoCopy);
    EXPECT_TRUE(s->storeHistory);
    EXPECT_EQ(s->hotkeyBehavior, QStringLiteral("toggle"));
    EXPECT_EQ(s->silenceSensitivity, QStringLiteral("medium"));
    EXPECT_EQ(s->transcriptionModel, QStringLiteral("openai-whisper-1"));
    EXPECT_FALSE(s->streamingTranscription);
    EXPECT_FALSE(s->voiceCommandsEnabled);
    EXPECT_FALSE(s->voicePipelineV2Enabled);
    EXPECT_EQ(s->voicePipelineV2Strategy.value(QStringLiteral("en")), QStringLiteral("s5"));
    EXPECT_EQ(s->voicePipelineV2Strategy.value(QStringLiteral("he")), QStringLiteral("s3"));
    EXPECT_EQ(s->voicePipelineV2Strategy.value(QStringLiteral("ru")), QStringLiteral("s3"));
    EXPECT_FALSE(s->voicePipelineV2Strategy.contains(QStringLiteral("xx")));
    // A strategy that is not an object is replaced by the whole default map.
    EXPECT_EQ(validateSettings(json(R"({"voicePipelineV2Strategy":["s1"]})"))->voicePipelineV2Strategy,
              defaultSettings().voicePipelineV2Strategy);
}

TEST(Settings, LoadGivesTheStoredRecordOrTheCompleteDefaults)
{
    DesktopSettings custom = defaultSettings();
    custom.hotkey = QStringLiteral("Ctrl+K");
    custom.mode = QStringLiteral("translate");
    custom.storeHistory = true;

    // Anything short of a valid record gives the complete defaults, not a merge: the "invalid
    // mode" text also carries the custom hotkey and storeHistory, yet neither survives.
    const struct {
        const char *name;
        std::optional<QString> text;
        bool expectCustom;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"empty", QString(), false},
        {"not json", QStringLiteral("{oops"), false},
        {"not an object", QStringLiteral("[1]"), false},
        {"invalid mode", QStringLiteral(R"({"mode":"exact","hotkey":"Ctrl+K","storeHistory":true})"), false},
        {"valid", QString::fromUtf8(QJsonDocument(settingsToJson(custom)).toJson()), true},
    };
    for (const auto &c : cases) {
        MemoryStorage storage;
        // The absent case leaves the key unset, while the empty case stores an empty string.
        if (c.text)
            storage.setItem(keys::kSettings, *c.text);
        EXPECT_EQ(loadSettings(storage), c.expectCustom ? custom : defaultSettings()) << c.name;
    }
}

TEST(Settings, LoadFromAnUnreadableStoreGivesTheDefaults)
{
    DesktopSettings custom = defaultSettings();
    custom.hotkey = QStringLiteral("Ctrl+K");
    FlakyStorage unavailable;
    unavailable.setItem(keys::kSettings, QString::fromUtf8(QJsonDocument(settingsToJson(custom)).toJson()));
    unavailable.readable = false;
    // A store that cannot be read gives the defaults even though it holds a valid record.
    EXPECT_EQ(loadSettings(unavailable), defaultSettings());
}

TEST(Settings, LoadKeepsOtherFieldsWhenOnlyASoftFieldIsInvalidAndDropsAStoredToken)
{
    MemoryStorage storage;
    storage.setItem(keys::kSettings, QStringLiteral(R"({"hotkey":"ctrl+shift+a","hotkeyBehavior":"shout",
        "pasteBehavior":"preview","authToken":"secret"})"));
    // Only a failing hard field discards the record. The bad hotkeyBehavior falls back to "toggle"
    // while hotkey and pasteBehavior are kept, and a stored token is not loaded.
    const DesktopSettings s = loadSettings(storage);
    EXPECT_EQ(s.hotkey, QStringLiteral("Ctrl+Shift+A"));
    EXPECT_EQ(s.pasteBehavior, QStringLiteral("preview"));
    EXPECT_EQ(s.hotkeyBehavior, QStringLiteral("toggle"));
    EXPECT_EQ(s.authToken, QString());
}

TEST(Settings, SaveWritesTheValidatedRecordWithoutTheToken)
{
    MemoryStorage storage;
    const DesktopSettings s = typedSettings();
    // Saving returns the validated copy, so the caller gets the normalised hotkey.
    const DesktopSettings saved = saveSettings(storage, s);
    EXPECT_EQ(saved.hotkey, QStringLiteral("Cmd+Enter"));

    const QJsonObject written = QJsonDocument::fromJson(stored(storage).toUtf8()).object();
    // All 21 fields are written, with authToken present but empty, and the token text appears
    // nowhere in the stored text.
    EXPECT_EQ(written.size(), 21);
    EXPECT_EQ(written.value(QStringLiteral("authToken")).toString(), QString());
    EXPECT_EQ(written.value(QStringLiteral("hotkey")).toString(), QStringLiteral("Cmd+Enter"));
    EXPECT_FALSE(stored(storage).contains(QStringLiteral("secret-token")));
}

TEST(Settings, SavingAnInvalidRecordLeavesThePreviousOneInPlace)
{
    MemoryStorage storage;
    const DesktopSettings s = typedSettings();
    saveSettings(storage, s);
    DesktopSettings invalid = s;
    invalid.mode = QStringLiteral("loud");
    const QString before = stored(storage);
    // An invalid record is returned as given, and the previously stored text stays unchanged.
    EXPECT_EQ(saveSettings(storage, invalid), invalid);
    EXPECT_EQ(stored(storage), before);
}

TEST(Settings, AStoreThatRefusesWritesIsNotAnError)
{
    const DesktopSettings s = typedSettings();
    FlakyStorage full;
    full.writable = false;
    // A refused write still returns the validated record, and nothing is stored.
    EXPECT_EQ(saveSettings(full, s).hotkey, QStringLiteral("Cmd+Enter"));
    EXPECT_EQ(full.getItem(keys::kSettings), std::nullopt);
}

TEST(Settings, ResetForgetsTheRecordAndCategoriesOnly)
{
    MemoryStorage storage;
    saveSettings(storage, defaultSettings());
    storage.setItem(keys::kDictionaryCategories, QStringLiteral("{}"));
    storage.setItem(keys::kCustomDictionary, QStringLiteral("[\"Orvik\"]"));
    storage.setItem(keys::kTextSnippets, QStringLiteral("[]"));
    // Reset removes the settings record and the dictionary categories; the custom dictionary and
    // the text snippets stay.
    resetSettings(storage);
    EXPECT_FALSE(storage.getItem(keys::kSettings));
    EXPECT_FALSE(storage.getItem(keys::kDictionaryCategories));
    EXPECT_TRUE(storage.getItem(keys::kCustomDictionary));
    EXPECT_TRUE(storage.getItem(keys::kTextSnippets));
}
