/*
 * Checks the report in two passes. First comes shape: the six sub-objects, then each listed
 * member's type (boolean, non-blank string, non-negative integer). Then come the dictation rules,
 * in a fixed order. The shape pass has to come first because the later `get<>` calls assume those
 * types and would otherwise throw. Durable-persistence and usable-quota rules apply only when
 * `environment` is "production", compared after trimming and lower-casing.
 */
#pragma once
// How a desktop client reads /ready: every member present with its type,
// then the rules that block dictation. Returns the first problem, or "" when
// the report lets the user dictate.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace orvik::backend::testing {

inline std::string readiness_problem(const nlohmann::json &r)
{
    // Trims only spaces and tabs, then lower-cases. For example, "  Production\t" becomes
    // "production", and an all-blank string becomes "".
    auto lower_trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t"));
        s.erase(s.find_last_not_of(" \t") + 1);
        std::ranges::transform(s, s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    if (!r.is_object())
        return "readiness response must be an object";
    const char *objects[] = {"auth", "providers", "persistence", "privacy", "quota", "cors"};
    for (const char *o : objects) {
        if (!r.contains(o) || !r[o].is_object())
            return std::string(o) + " must be an object";
    }
    const std::pair<const char *, const char *> booleans[] = {
        {"", "ok"},
        {"auth", "device_sessions_required_for_transcribe"},
        {"auth", "legacy_desktop_token_enabled"},
        {"auth", "beta_invite_required"},
        {"providers", "transcription_configured"},
        {"providers", "transform_configured"},
        {"privacy", "raw_audio_storage_enabled"},
        {"quota", "enabled"},
        {"cors", "restricted_origins"},
    };
    // An empty object name means a top-level member. `contains` is always checked before `at`,
    // because indexing a const JSON by a missing key is not allowed.
    auto at = [&](const char *o, const char *m) -> const nlohmann::json & { return *o ? r[o][m] : r[m]; };
    for (auto [o, m] : booleans) {
        // For top-level members, the message starts with a dot, as in ".ok must be a boolean".
        if (!(*o ? r[o].contains(m) : r.contains(m)) || !at(o, m).is_boolean())
            return std::string(o) + "." + m + " must be a boolean";
    }
    const std::pair<const char *, const char *> texts[] = {{"", "service"},
                                                           {"", "environment"},
                                                           {"persistence", "auth"},
                                                           {"persistence", "history"},
                                                           {"persistence", "settings"},
                                                           {"persistence", "audio_storage"}};
    for (auto [o, m] : texts) {
        // A value made only of spaces or tabs counts as empty.
        if (!(*o ? r[o].contains(m) : r.contains(m)) || !at(o, m).is_string() ||
            lower_trim(at(o, m).get<std::string>()).empty())
            return std::string(o) + "." + m + " must be a non-empty string";
    }
    const std::pair<const char *, const char *> counts[] = {{"privacy", "history_retention_days"},
                                                            {"quota", "max_requests"},
                                                            {"quota", "window_seconds"},
                                                            {"quota", "max_tracked_owners"}};
    for (auto [o, m] : counts) {
        // All count members live in sub-objects, so `r[o]` is indexed directly. Unsigned values
        // pass `is_number_integer`, and values below 0 fail.
        if (!r[o].contains(m) || !at(o, m).is_number_integer() || at(o, m).get<long long>() < 0)
            return std::string(o) + "." + m + " must be a non-negative integer";
    }

    // Any value other than these three counts as durable, whatever its case or surrounding blanks.
    auto durable = [&](const char *m) {
        const std::string v = lower_trim(r["persistence"][m].get<std::string>());
        return v != "memory" && v != "in-memory" && v != "disabled";
    };
    const bool production = lower_trim(r["environment"].get<std::string>()) == "production";
    if (!r["ok"].get<bool>())
        return "not ok";
    if (!r["auth"]["device_sessions_required_for_transcribe"].get<bool>())
        return "device sessions not required";
    if (r["auth"]["legacy_desktop_token_enabled"].get<bool>())
        return "legacy token enabled";
    if (!r["providers"]["transcription_configured"].get<bool>())
        return "transcription not configured";
    if (!r["cors"]["restricted_origins"].get<bool>())
        return "cors not restricted";
    // `audio_storage` is checked for presence above, but it plays no part in durability.
    if (production && !(durable("auth") && durable("history") && durable("settings")))
        return "persistence not durable";
    // Outside production, a disabled quota or zero limits still pass.
    if (production &&
        (!r["quota"]["enabled"].get<bool>() || r["quota"]["max_requests"].get<long long>() < 1 ||
         r["quota"]["window_seconds"].get<long long>() < 1 || r["quota"]["max_tracked_owners"].get<long long>() < 1))
        return "quota not usable in production";
    // A retention of 0 days blocks dictation in every environment.
    if (r["privacy"]["history_retention_days"].get<long long>() < 1)
        return "no history retention";
    return "";
}

}  // namespace orvik::backend::testing
