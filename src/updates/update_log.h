#pragma once
// "updater.log" in the application data directory: one line per update
// event ("<epoch seconds> v<version> <message>"), echoed to standard error,
// trimmed to its last 200 lines whenever it has grown past 128 KiB.

#include <QString>

#include <cstdint>

namespace orvik::native {

inline constexpr std::int64_t kUpdateLogLimitBytes = 131072;
inline constexpr int kUpdateLogKeptLines = 200;

// Never fails towards its caller.
void updater_log(const QString &message);

// The file half of updater_log, for a given file and time.
void append_update_log(const QString &path, const QString &message, std::int64_t epoch_seconds);

}  // namespace orvik::native
