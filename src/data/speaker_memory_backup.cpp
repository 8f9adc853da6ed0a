/*
 * Moves the speaker-memory file into and out of a passphrase-sealed backup. Export reads the file
 * (or the empty profile), seals it and returns the blob as base64. Import decodes strict base64,
 * opens the blob, checks that the content parses as JSON and only then replaces the file. Both
 * commands run on the blocking pool.
 */
#include "src/data/speaker_memory_backup.h"

#include "bridge/json.h"
#include "src/data/backup_blob.h"
#include "src/data/data_dir.h"
#include "src/lib/command_dispatcher.h"
#include "src/service/strict_base64.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvik::native {
namespace {

std::expected<QByteArray, QString> read_speaker_memory(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Only a file that does not exist yields the empty profile; one that exists but cannot be
        // opened is an error.
        if (!QFileInfo::exists(path))
            return QByteArray(kEmptySpeakerMemory);
        return std::unexpected(file.errorString());
    }
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(file.errorString());
    return content;
}

std::expected<void, QString> replace_file(const QString &path, const QByteArray &content)
{
    // Temporary file and rename: dying half-way leaves the old profile whole.
    // Unbuffered, so that a full disk fails the write itself: a buffered
    // QSaveFile (Qt 6.4) meets the error only while committing, reports
    // success all the same and puts an empty file in the profile's place.
    QSaveFile file(path);
    // The owner-only permissions are set on the temporary file before any byte is written, and any
    // failing step skips the commit, so the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(content) != content.size() || !file.commit())
        return std::unexpected(file.errorString());
    return {};
}

}  // namespace

std::expected<QString, QString> speaker_memory_path()
{
    return data_path(QStringLiteral("speaker_memory.json"));
}

std::expected<QJsonObject, QString> speaker_memory_export(const QString &passphrase)
{
    auto path = speaker_memory_path();
    if (!path)
        return std::unexpected(path.error());
    auto content = read_speaker_memory(*path);
    if (!content)
        return std::unexpected(QStringLiteral("could not read the speaker-memory library for backup: ") +
                               content.error());
    auto blob = seal_backup(*content, passphrase);
    if (!blob)
        return std::unexpected(blob.error());
    // byteLength counts the binary blob, not the base64 text. For example, the 30-byte empty
    // profile seals to 34 + 30 + 16 = 80 bytes, which is 108 base64 characters.
    return QJsonObject{
        {QStringLiteral("bytesBase64"), QString::fromLatin1(blob->toBase64())},
        {QStringLiteral("byteLength"), static_cast<qint64>(blob->size())},
    };
}

std::expected<void, QString> speaker_memory_import(const QString &blob_base64, const QString &passphrase)
{
    auto blob = decode_base64_strict(blob_base64.toUtf8());
    if (!blob)
        return std::unexpected(QStringLiteral("backup blob is not valid base64: ") + blob.error());
    auto content = open_backup(*blob, passphrase);
    if (!content)
        return std::unexpected(content.error());
    // The JSON is only checked; the decrypted bytes are written as they are, not re-serialized.
    if (auto json = bridge::parseJson(*content); !json)
        return std::unexpected(QStringLiteral("decrypted backup is not valid JSON: ") + json.error());
    // The path, and with it the data directory, is resolved only after the backup has been opened
    // and checked.
    auto path = speaker_memory_path();
    if (!path)
        return std::unexpected(path.error());
    if (auto written = replace_file(*path, *content); !written)
        return std::unexpected(QStringLiteral("could not write speaker memory: ") + written.error());
    return {};
}

void register_speaker_memory_commands(CommandDispatcher &dispatcher)
{
    // Argon2id takes a noticeable moment and 19 MiB: off the main thread, so
    // the window keeps painting, while the caller still gets one answer.
    dispatcher.register_command(
        "speaker_memory_export",
        [](const CommandArgs &args) -> bridge::Result {
            auto blob = speaker_memory_export(args.string("passphrase"));
            if (!blob)
                return std::unexpected(blob.error());
            return *blob;
        },
        Placement::BlockingPool);
    dispatcher.register_command(
        "speaker_memory_import",
        [](const CommandArgs &args) -> bridge::Result {
            auto imported = speaker_memory_import(args.string("blobBase64"), args.string("passphrase"));
            if (!imported)
                return std::unexpected(imported.error());
            // A successful import answers with JSON null.
            return QJsonValue(QJsonValue::Null);
        },
        Placement::BlockingPool);
}

}  // namespace orvik::native
