/*
 * Validates partial JSON updates to a user's six synced settings and keeps them in one database
 * row per user. merge_settings_update copies the current settings and passes each member that is
 * present through a checker. Fixed-choice members must match an allowed list, auto_copy must be a
 * JSON boolean, and the two free-text members are trimmed and checked for length and control
 * characters. An error discards the whole merge, so nothing partial is returned.
 * SettingsStore::load falls back to the struct's defaults when no row exists, and save upserts the
 * full record with a timestamp from the injected clock.
 */
#include "backend/synced_settings.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvik::backend {

namespace {

constexpr std::array modes{"exact_dictation", "clean_writing", "translate"};
// Only input_language is limited to these codes; output_language goes through free_text, so any
// short non-blank value passes.
constexpr std::array input_languages{"auto", "en", "he", "ru", "es", "fr", "de", "pt", "zh", "ja"};
constexpr std::array paste_behaviors{"preview", "direct", "clipboard"};
// Free-text members are stored as sent; this only keeps a record sane.
constexpr std::size_t max_text_length = 100;

// Builds the comma-separated list quoted in error messages, e.g. "preview, direct, clipboard".
template <std::size_t N> std::string one_of(const std::array<const char *, N> &values)
{
    std::string list;
    for (const char *v : values)
        list += (list.empty() ? "" : ", ") + std::string(v);
    return list;
}

template <std::size_t N>
std::expected<std::string, std::string> choice(const nlohmann::json &value, const char *name,
                                               const std::array<const char *, N> &allowed)
{
    if (!value.is_string())
        return std::unexpected(std::string(name) + " must be a string");
    const auto &text = value.get_ref<const std::string &>();
    // Matching is exact and case-sensitive, so "Direct" is rejected for paste_behavior.
    if (std::ranges::none_of(allowed, [&](const char *v) { return text == v; }))
        return std::unexpected(std::string(name) + " must be one of: " + one_of(allowed));
    return text;
}

std::expected<std::string, std::string> free_text(const nlohmann::json &value, const char *name)
{
    if (!value.is_string())
        return std::unexpected(std::string(name) + " must be a string");
    const auto &text = value.get_ref<const std::string &>();
    // A value made only of blanks is rejected before the length check.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::unexpected(std::string(name) + " must be a non-empty string");
    // Length is measured in bytes of the value as sent, before trimming, so surrounding blanks
    // count toward the limit of 100.
    if (text.size() > max_text_length)
        return std::unexpected(std::string(name) + " must be at most " + std::to_string(max_text_length) +
                               " characters");
    // Keeps the span from the first to the last non-blank character; e.g. "  Ctrl+K \n" has first
    // 2 and last 7, giving the 6 characters "Ctrl+K".
    std::string trimmed = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    // No key combination or language code has one, and every computer the
    // setting reaches would have to cope with it.
    if (std::ranges::any_of(trimmed, [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return std::unexpected(std::string(name) + " must not contain control characters");
    return trimmed;
}

}  // namespace

nlohmann::json SyncedSettings::to_json() const
{
    // The keys match the member names merge_settings_update accepts, so a GET reply's settings
    // object can be sent back as a PUT body.
    return {{"mode", mode},
            {"input_language", input_language},
            {"output_language", output_language},
            {"paste_behavior", paste_behavior},
            {"auto_copy", auto_copy},
            {"hotkey", hotkey}};
}

std::expected<SyncedSettings, std::string> merge_settings_update(const SyncedSettings &current,
                                                                 const nlohmann::json &update)
{
    // A body that is a JSON null, array or scalar is rejected as a whole.
    if (!update.is_object())
        return std::unexpected("settings must be an object");
    SyncedSettings merged = current;
    // Applies one member: a missing key leaves the copied value, and a present key must pass
    // check, whose std::expected result either replaces the field or carries the error out.
    auto apply = [&](const char *name, auto &&check, auto &field) -> std::expected<void, std::string> {
        const auto it = update.find(name);
        if (it == update.end())
            return {};
        auto value = check(*it, name);
        if (!value)
            return std::unexpected(value.error());
        field = std::move(*value);
        return {};
    };
    // These lambdas bind each allowed list so that every checker takes the same (value, name) pair
    // that apply passes; free_text already does.
    auto modes_check = [](const nlohmann::json &v, const char *n) { return choice(v, n, modes); };
    auto input_check = [](const nlohmann::json &v, const char *n) { return choice(v, n, input_languages); };
    auto paste_check = [](const nlohmann::json &v, const char *n) { return choice(v, n, paste_behaviors); };
    auto bool_check = [](const nlohmann::json &v, const char *n) -> std::expected<bool, std::string> {
        if (!v.is_boolean())
            return std::unexpected(std::string(n) + " must be a boolean");
        return v.get<bool>();
    };
    // All six applies run while the braced list is built, in the order written, before any result
    // is looked at; the loop then returns the first error in that order (a bad mode is reported
    // even if hotkey is also bad), and the partly updated copy is dropped.
    for (auto result :
         {apply("mode", modes_check, merged.mode), apply("input_language", input_check, merged.input_language),
          apply("output_language", free_text, merged.output_language),
          apply("paste_behavior", paste_check, merged.paste_behavior), apply("auto_copy", bool_check, merged.auto_copy),
          apply("hotkey", free_text, merged.hotkey)}) {
        if (!result)
            return std::unexpected(result.error());
    }
    return merged;
}

SyncedSettings SettingsStore::load(const std::string &user_id)
{
    // The lock guard lives until return, so preparing, stepping and reading the columns all happen
    // under it.
    auto lock = db_.lock();
    auto query = db_.prepare(
        "SELECT mode, input_language, output_language, paste_behavior, auto_copy, hotkey FROM synced_settings "
        "WHERE user_id = ?1");
    query.bind_all(user_id);
    // With no row for this user, the struct's defaults are returned.
    if (!query.step())
        return {};
    // auto_copy is stored as an integer, and any non-zero value reads as true.
    return {.mode = query.text(0),
            .input_language = query.text(1),
            .output_language = query.text(2),
            .paste_behavior = query.text(3),
            .auto_copy = query.int64(4) != 0,
            .hotkey = query.text(5)};
}

void SettingsStore::save(const std::string &user_id, const SyncedSettings &s)
{
    // The clock is read before the lock is taken; the upsert then overwrites every column, so the
    // most recent save replaces the whole record.
    const std::int64_t at = to_unix_ms(clock_());
    auto lock = db_.lock();
    db_.prepare(
           "INSERT INTO synced_settings (user_id, mode, input_language, output_language, paste_behavior, auto_copy, "
           "hotkey, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (user_id) DO UPDATE SET "
           "mode = ?2, input_language = ?3, output_language = ?4, paste_behavior = ?5, auto_copy = ?6, hotkey = ?7, "
           "updated_at = ?8")
        .bind_all(user_id, s.mode, s.input_language, s.output_language, s.paste_behavior, s.auto_copy ? 1 : 0, s.hotkey,
                  at)
        .run();
}

}  // namespace orvik::backend
