#pragma once
// Export of the speaker memory (the voice profile, one JSON file kept as
// opaque bytes) as a passphrase-protected backup code, and its import on
// another device.

#include <QJsonObject>
#include <QString>

#include <expected>

namespace orvik::native {

class CommandDispatcher;

inline constexpr char kEmptySpeakerMemory[] = R"({"enabled":false,"entries":[]})";

// speaker_memory.json in the application data directory (created).
std::expected<QString, QString> speaker_memory_path();

// BackupBlob: {bytesBase64, byteLength}. A missing file exports the empty
// profile. Slow on purpose (Argon2id): never call it on the UI thread.
std::expected<QJsonObject, QString> speaker_memory_export(const QString &passphrase);

// Replaces the speaker memory with a backup's content. The file is touched
// only once the code has been opened and its content is JSON, and then
// replaced whole (atomically), so a failure never costs the user the profile.
std::expected<void, QString> speaker_memory_import(const QString &blob_base64, const QString &passphrase);

void register_speaker_memory_commands(CommandDispatcher &dispatcher);

}  // namespace orvik::native
