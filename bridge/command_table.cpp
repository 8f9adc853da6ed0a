/*
 * Holds the fixed table of every command the bridge accepts and the lookups over it. Each row
 * pairs a command name with its argument specs, a text describing the result, and whether the
 * native layer runs it synchronously or asynchronously. A caller first finds a command by name
 * with findCommand and then passes its row to checkArguments with the incoming JSON object.
 * checkArguments walks the specs in table order and returns the message for the first key that
 * fails. It returns an empty string when every key passes.
 */
#include "bridge/command_table.h"

#include <QJsonObject>

#include <array>

namespace orvik::bridge {
namespace {

using enum ArgType;
// Rows that leave out presence fall back to ArgSpec's default, Required, so only optional keys
// carry this marker.
constexpr auto Opt = Presence::Optional;

constexpr ArgSpec kNoArgs[] = {{"", String}};  // never read: spans below use size 0

constexpr ArgSpec kAccelerator[] = {{"accelerator", String}};
constexpr ArgSpec kText[] = {{"text", String}};
constexpr ArgSpec kRecording[] = {{"recording", Boolean}};
constexpr ArgSpec kPhase[] = {{"phase", String}};
constexpr ArgSpec kConfiguredHotkey[] = {{"configuredHotkey", String}};
constexpr ArgSpec kPrevious[] = {{"previous", String, Opt}};
constexpr ArgSpec kTransformed[] = {{"transformed", String}};
// Keys are checked in this order, so when both audioBase64 and mimeType are missing the message
// names audioBase64.
constexpr ArgSpec kTranscribe[] = {
    {"audioBase64", String},
    {"mimeType", String},
    {"mode", String},
    {"inputLanguage", String, Opt},
    {"targetLanguage", String},
    {"copyToClipboard", Boolean},
    {"storeHistory", Boolean},
    {"backendUrl", String},
    {"authToken", String},
    {"customDictionary", String, Opt},
    {"transcriptionModel", String, Opt},
};
constexpr ArgSpec kToken[] = {{"token", String}};
constexpr ArgSpec kPassphrase[] = {{"passphrase", String}};
constexpr ArgSpec kImport[] = {{"blobBase64", String}, {"passphrase", String}};
constexpr ArgSpec kId[] = {{"id", String}};

// Commands given this span accept any object, extra keys included. No command rejects keys that
// its specs do not list.
constexpr std::span<const ArgSpec> none{kNoArgs, 0};

using enum Mode;

// findCommand searches in this order and stops at the first match, so if a name appeared twice its
// later row could never be found.
constexpr std::array kCommands = std::to_array<CommandSpec>({
    {"register_global_hotkey", kAccelerator, "null", Sync},
    {"unregister_global_hotkey", none, "null", Sync},
    {"register_selection_transform_hotkey", kAccelerator, "null", Sync},
    {"unregister_selection_transform_hotkey", none, "null", Sync},
    {"orvik_set_tray_tooltip", kText, "null", Async},
    {"orvik_set_tray_recording", kRecording, "null", Async},
    {"orvik_show_recording_indicator", none, "null", Async},
    {"orvik_hide_recording_indicator", none, "null", Sync},
    {"orvik_set_recording_indicator_phase", kPhase, "null", Async},
    {"orvik_show_preview_window", kText, "null", Async},
    {"orvik_take_preview_text", none, "string or null", Sync},
    {"orvik_hide_preview_window", none, "null", Sync},
    {"get_desktop_integration_state", kConfiguredHotkey, "DesktopIntegrationState", Sync},
    {"paste_into_active_window", kText, "null", Async},
    {"selection_transform_snapshot_clipboard", none, "string", Sync},
    {"selection_transform_read_selection", none, "string", Async},
    {"selection_transform_restore_clipboard", kPrevious, "null", Async},
    {"selection_transform_paste", kTransformed, "null", Async},
    {"get_active_window_context", none, "ActiveWindowContext", Sync},
    {"transcribe_microphone_audio", kTranscribe, "TranscriptionResponse", Async},
    {"orvik_secure_session_load", none, "string", Sync},
    {"orvik_secure_session_save", kToken, "null", Sync},
    {"orvik_secure_session_clear", none, "null", Sync},
    {"start_meeting_capture", none, "StartCaptureResponse", Sync},
    {"stop_meeting_capture", none, "StopCaptureResponse", Sync},
    {"meeting_capture_status", none, "MeetingCaptureStatus", Sync},
    {"list_meetings", none, "array of MeetingSummaryWire", Sync},
    {"speaker_memory_export", kPassphrase, "BackupBlob", Sync},
    {"speaker_memory_import", kImport, "null", Sync},
    {"style_corpus_status", none, "StyleCorpusStatus", Sync},
    {"style_corpus_forget", none, "null", Sync},
    {"orvik_check_for_update", none, "string", Async},
    {"orvik_install_update", none, "string", Async},
    {"orvik_restart_app", none, "does not return", Sync},
    {"orvik_crash_reports_pending", none, "array of CrashReport, oldest first", Sync},
    {"orvik_crash_report_discard", kId, "null", Sync},
});

// Pins the row count, so adding or removing a command must update this number as well.
static_assert(kCommands.size() == 36);

// Checks the exact JSON kind with no coercion: the string "true" fails a Boolean spec, and the
// number 0 fails it too.
bool hasType(const QJsonValue &value, ArgType type)
{
    switch (type) {
    case String: return value.isString();
    case Boolean: return value.isBool();
    }
    // Reached only when the type holds a value other than the two enumerators.
    return false;
}

}  // namespace

std::span<const CommandSpec> commandTable()
{
    return kCommands;
}

const CommandSpec *findCommand(const QString &name)
{
    for (const auto &command : kCommands) {
        // An exact, case-sensitive comparison against the table name read as Latin-1.
        if (name == QLatin1StringView(command.name))
            return &command;
    }
    return nullptr;
}

const char *argTypeName(ArgType type)
{
    // Any type that is not String is named as a boolean.
    return type == String ? "a string" : "a boolean";
}

QString checkArguments(const CommandSpec &command, const QJsonObject &args)
{
    for (const auto &arg : command.args) {
        const QString key = QString::fromLatin1(arg.key);
        const auto it = args.constFind(key);
        // A key that is present but holds undefined counts the same as one that is missing.
        const bool absent = it == args.constEnd() || it->isUndefined();
        // Optional keys skip both absence and null. A required key set to null falls through to
        // the type check, so it is reported as an invalid type, not as missing.
        if (arg.presence == Presence::Optional && (absent || it->isNull()))
            continue;
        if (absent) {
            // For example, {} sent to orvik_set_tray_tooltip gives "invalid args `text` for
            // command `orvik_set_tray_tooltip`: command orvik_set_tray_tooltip missing required
            // key text".
            return QStringLiteral("invalid args `%1` for command `%2`: command %2 missing required key %1")
                .arg(key, QLatin1StringView(command.name));
        }
        if (!hasType(*it, arg.type)) {
            return QStringLiteral("invalid args `%1` for command `%2`: invalid type, expected %3")
                .arg(key, QLatin1StringView(command.name), QLatin1StringView(argTypeName(arg.type)));
        }
    }
    // An empty string means every spec passed.
    return {};
}

}  // namespace orvik::bridge
