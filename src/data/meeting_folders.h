#pragma once
// Where meetings live on disk: one folder per meeting under "meetings" in
// the application data directory, named after the meeting id.

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <optional>

namespace orvik::native {

// "epoch-" and the whole seconds since 1970 (0 for earlier clocks).
QString meeting_id(qint64 unix_seconds);

// Replaces the characters that are unsafe in file names on some platform
// (" * / : < > ? \ |) with "-".
QString sanitize_for_path(const QString &name);

// The "meetings" folder inside the given data directory.
QString meetings_dir(const QString &data_dir);

// A file's JSON value; nothing when it cannot be read or is not JSON.
std::optional<QJsonValue> read_json_optional(const QString &path);

// Every meeting folder as a MeetingSummaryWire, in descending byte order of
// the folder names (newest first). No "meetings" folder gives none.
std::expected<QJsonArray, QString> list_meetings();

}  // namespace orvik::native
