// The synchronised settings in the service's wire form, both ways.

#include "tests/support/qt_printers.h"
#include "tests/ui/core/settings/synced_values.h"
#include "ui/core/settings/settings.h"
#include "ui/core/settings/settings_sync_client.h"
#include "ui/core/settings/synced_settings.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace orvik::ui;
using orvik::test::defaultSynced;
using orvik::test::syncedWithMode;

namespace {

// A malformed literal gives a null document whose object() is empty, so a typing error shows up as
// missing fields.
QJsonObject wireOf(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Wire keys are snake_case and some values differ: "clean_writing" reads as our "clean" and the
// code "fr" as "French", while an input language such as "he" keeps its code. The SyncedSettings
// fields go in the order mode, input language, output language, paste behaviour, auto copy,
// hotkey.
TEST(SyncedSettingsWire, ReadsTheServicesNamesIntoOurs)
{
    const auto local = syncedSettingsFromWire(wireOf(R"({"mode":"clean_writing","input_language":"he",
        "output_language":"fr","paste_behavior":"preview","auto_copy":false,"hotkey":"Ctrl+Shift+K"})"));
    ASSERT_TRUE(local) << local.error().toStdString();
    EXPECT_EQ(*local, (SyncedSettings{"clean", "he", "French", "preview", false, "Ctrl+Shift+K"}));
}

TEST(SyncedSettingsWire, WritesOurNamesAsTheServiceNamesThem)
{
    // Writing reverses the mapping, "transcribe_only" to "exact_dictation" and "Hebrew" to "he".
    // It sends the hotkey normalised, so "shift+alt+k" goes as "Alt+Shift+K".
    const auto wire = syncedSettingsToWire({"transcribe_only", "ru", "Hebrew", "clipboard", true, "shift+alt+k"});
    ASSERT_TRUE(wire) << wire.error().toStdString();
    EXPECT_EQ(*wire, wireOf(R"({"mode":"exact_dictation","input_language":"ru","output_language":"he",
        "paste_behavior":"clipboard","auto_copy":true,"hotkey":"Alt+Shift+K"})"));
    EXPECT_EQ(wire->value("mode"), QJsonValue("exact_dictation"));
}

TEST(SyncedSettingsWire, ValuesOutsideTheMappingsPassUnchanged)
{
    // A mode or language with no mapping, such as "translate" or "pt", crosses unchanged in either
    // direction.
    EXPECT_EQ(syncedSettingsToWire(syncedWithMode("translate"))->value("mode"), QJsonValue("translate"));
    const auto portuguese = syncedSettingsFromWire(wireOf(R"({"mode":"translate","input_language":"auto",
        "output_language":"pt","paste_behavior":"direct","hotkey":"Alt+Space"})"));
    ASSERT_TRUE(portuguese);
    EXPECT_EQ(portuguese->outputLanguage, "pt");
}

TEST(SyncedSettingsWire, AMissingAutoCopyIsOn)
{
    // The wire object has no auto_copy key, so the value read is true.
    const auto read = syncedSettingsFromWire(wireOf(R"({"mode":"translate","input_language":"auto",
        "output_language":"pt","paste_behavior":"direct","hotkey":"Alt+Space"})"));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->autoCopy);
}

// Each answer has one missing or bad field. The messages use our field names, inputLanguage rather
// than input_language, and list our mode names even though the wire uses "clean_writing". A
// missing mode fails the same way as the unknown "dictate", and a missing hotkey is reported as
// not a string.
TEST(SyncedSettingsWire, RefusesAnswersWithMissingOrUnacceptableValues)
{
    const struct {
        const char *wire;
        const char *error;
    } cases[] = {
        {R"({"input_language":"en","output_language":"en","paste_behavior":"direct","hotkey":"Alt+Space"})",
         "mode must be one of: clean, transcribe_only, translate"},
        {R"({"mode":"dictate","input_language":"en","output_language":"en","paste_behavior":"direct",
             "hotkey":"Alt+Space"})",
         "mode must be one of: clean, transcribe_only, translate"},
        {R"({"mode":"clean_writing","input_language":"xx","output_language":"en","paste_behavior":"direct",
             "hotkey":"Alt+Space"})",
         "inputLanguage must be one of: auto, en, he, ru, es, fr, de, pt, zh, ja"},
        {R"({"mode":"clean_writing","input_language":"en","output_language":" ","paste_behavior":"direct",
             "hotkey":"Alt+Space"})",
         "outputLanguage must be non-empty"},
        {R"({"mode":"clean_writing","input_language":"en","output_language":"en","paste_behavior":"type",
             "hotkey":"Alt+Space"})",
         "pasteBehavior must be one of: preview, direct, clipboard"},
        {R"({"mode":"clean_writing","input_language":"en","output_language":"en","paste_behavior":"direct"})",
         "hotkey must be a string"},
    };
    for (const auto &c : cases) {
        const auto outcome = syncedSettingsFromWire(wireOf(c.wire));
        ASSERT_FALSE(outcome) << c.wire;
        EXPECT_EQ(outcome.error(), QString::fromUtf8(c.error)) << c.wire;
    }
}

TEST(SyncedSettingsWire, RefusesToWriteAModeItHasNoNameFor)
{
    // "exact" has no wire name, so writing fails instead of passing it through the way "translate"
    // passes.
    EXPECT_FALSE(syncedSettingsToWire(syncedWithMode("exact")));
}

}  // namespace
