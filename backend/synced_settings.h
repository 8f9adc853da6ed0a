#pragma once
// The six settings that follow a user between computers, in their wire form
// (mode "exact_dictation" / "clean_writing" / "translate", output language as
// a language code).

#include "backend/clock.h"
#include "backend/database.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace orvik::backend {

struct SyncedSettings {
    std::string mode = "clean_writing";
    std::string input_language = "auto";
    std::string output_language = "en";
    std::string paste_behavior = "direct";
    bool auto_copy = true;
    // The desktop client's default: Alt+Space opens the window menu of the
    // common Linux desktops, so a new account must not hand it out.
    std::string hotkey = "Ctrl+Alt+Space";

    nlohmann::json to_json() const;
};

// Overlays the members present in `update` on `current`, checking each one;
// members it does not know are ignored. The error names the offending member.
std::expected<SyncedSettings, std::string> merge_settings_update(const SyncedSettings &current,
                                                                 const nlohmann::json &update);

class SettingsStore {
public:
    SettingsStore(Database &db, Clock clock) : db_(db), clock_(std::move(clock)) {}

    // The user's stored settings, or the defaults before the first save.
    SyncedSettings load(const std::string &user_id);
    void save(const std::string &user_id, const SyncedSettings &settings);

private:
    Database &db_;
    Clock clock_;
};

}  // namespace orvik::backend
