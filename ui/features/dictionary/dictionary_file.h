#pragma once
// Reading a word list chosen for import and writing the exported dictionary,
// both on the thread pool so a slow disk never stalls the window.

#include <QFuture>
#include <QString>

#include <expected>

namespace orvik::ui {

// A word list holds at most 100 terms of at most 80 characters, a few
// kilobytes; anything past a megabyte is not a word list, and is refused
// without reading it whole.
inline constexpr qint64 kImportFileByteLimit = 1024 * 1024;

enum class DictionaryFileError {
    Unreadable,  // missing, no permission, or a read error
    TooLarge,    // more than kImportFileByteLimit bytes
    NotText,     // not valid UTF-8 (or UTF-16 with a byte-order mark), or binary
    Unwritable,  // the export could not be written in full
};

// The file's text: UTF-8 unless a byte-order mark says otherwise, without
// the mark.
QFuture<std::expected<QString, DictionaryFileError>> readImportFile(const QString &path);

// Writes the text as UTF-8, replacing the file only once all of it is
// written.
QFuture<std::expected<void, DictionaryFileError>> writeExportFile(const QString &path, const QString &text);

// The decoding rule of readImportFile, for bytes already read.
std::expected<QString, DictionaryFileError> decodeImportFile(const QByteArray &bytes);

}  // namespace orvik::ui
