/*
 * Tests the window-aware settings. parseWindowAwareSettings turns an optional stored JSON string
 * into settings and falls back to the defaults for anything it cannot use.
 * WindowAwareSettingsStore writes settings to a storage backend and emits changed on each write,
 * even when it has no backend. suggestedHotkeys lists the hotkeys offered, in a fixed order.
 */
#include "tests/support/qt_printers.h"
#include "ui/core/base/storage_keys.h"
#include "ui/features/catalogue/window_aware_settings.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

TEST(WindowAwareSettings, ReadsOnlyWhatIsUsable)
{
    // Each case pairs the stored text, or none, with the settings expected from parsing it; {}
    // means the defaults.
    const struct {
        const char *name;
        std::optional<QString> stored;
        WindowAwareSettings expected;
    } cases[] = {
        {"nothing_stored", std::nullopt, {}},
        {"not_json", "{oops", {}},
        {"not_an_object", "[true]", {}},
        {"text_true_is_off", R"({"enabled":"true","selectionTransformEnabled":1})", {}},
        {"switches_and_hotkey",
         R"({"enabled":true,"selectionTransformEnabled":true,"selectionTransformHotkey":" Ctrl+Alt+T "})",
         {.enabled = true, .selectionTransformEnabled = true, .selectionTransformHotkey = "Ctrl+Alt+T"}},
        {"hotkey_not_text", R"({"selectionTransformHotkey":5})", {}},
        {"rules_filtered",
         R"({"userRules":[
             {"id":" r1 ","label":" Bank ","matchRegex":" bank ","suggest":["email",3,"unknown_id"]},
             {"id":"r2","label":"  ","matchRegex":"x","suggest":["email"]},
             {"id":"r3","label":"L","matchRegex":"x","suggest":[1]},
             "not a rule",
             {"id":"r4","label":"L","matchRegex":"(","suggest":["reply"]}]})",
         {.userRules = {{"r1", "Bank", "bank", {"email", "unknown_id"}}, {"r4", "L", "(", {"reply"}}}}},
    };
    // Looking at the cases: only real JSON booleans switch a flag on, so the string "true" and the
    // number 1 leave both switches off. The hotkey is trimmed, and a non-text hotkey is ignored.
    // Rule ids, labels and patterns are trimmed. A rule whose label is blank, whose suggestions
    // contain no text, or that is not an object is dropped. Non-text suggestions are removed,
    // while unknown preset ids and invalid patterns like "(" are kept.
    for (const auto &c : cases)
        EXPECT_EQ(parseWindowAwareSettings(c.stored), c.expected) << c.name;
}

TEST(WindowAwareSettings, WriteStoresAndAnnounces)
{
    // An in-memory backend, so the write can be checked through getItem without touching real
    // storage.
    MemoryStorage storage;
    WindowAwareSettingsStore store(&storage);
    int announcements = 0;
    QObject::connect(&store, &WindowAwareSettingsStore::changed, [&] { ++announcements; });

    const WindowAwareSettings settings{.enabled = true,
                                       .selectionTransformHotkey = "Ctrl+Shift+J",
                                       .userRules = {{newAppUserRuleId(), "Work", "jira", {"bullets"}}}};
    // A single write must emit changed exactly once, and reading back must give equal settings.
    store.write(settings);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(store.read(), settings);
    // The settings are kept under the kWindowAwareSettings key.
    EXPECT_TRUE(storage.getItem(keys::kWindowAwareSettings).has_value());
}

TEST(WindowAwareSettings, WithoutAStoreNothingIsKeptButTheChangeIsStillAnnounced)
{
    // With a null backend, write keeps nothing, so read gives the defaults, yet changed is still
    // emitted.
    WindowAwareSettingsStore detached(nullptr);
    int announcements = 0;
    QObject::connect(&detached, &WindowAwareSettingsStore::changed, [&] { ++announcements; });
    detached.write(WindowAwareSettings{.enabled = true, .selectionTransformHotkey = "Ctrl+Shift+J"});
    EXPECT_EQ(detached.read(), WindowAwareSettings{});
    EXPECT_EQ(announcements, 1);
}

TEST(WindowAwareSettings, SuggestedHotkeys)
{
    // The order is part of the contract; the first entry is also the hotkey that the store test
    // writes.
    EXPECT_EQ(suggestedHotkeys(), (QStringList{"Ctrl+Shift+J", "Ctrl+Alt+T", "Super+Shift+T"}));
}

}  // namespace
