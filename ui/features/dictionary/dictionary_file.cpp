#include "ui/features/dictionary/dictionary_file.h"

#include <QFile>
#include <QPromise>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThreadPool>

#include <memory>

namespace orvik::ui {
namespace {

// Runs `work` on the global pool and gives its result through a future.
template <typename T, typename Work> QFuture<T> runOnPool(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

std::expected<QString, DictionaryFileError> readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(DictionaryFileError::Unreadable);
    // One byte past the limit tells an oversized file (or an endless device)
    // apart without reading it whole.
    const QByteArray bytes = file.read(kImportFileByteLimit + 1);
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(DictionaryFileError::Unreadable);
    if (bytes.size() > kImportFileByteLimit)
        return std::unexpected(DictionaryFileError::TooLarge);
    return decodeImportFile(bytes);
}

}  // namespace

std::expected<QString, DictionaryFileError> decodeImportFile(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    const QStringConverter::Encoding encoding = marked.value_or(QStringConverter::Utf8);
    // A NUL byte does not occur in UTF-8 text; in UTF-16 it is common.
    if (encoding == QStringConverter::Utf8 && bytes.contains('\0'))
        return std::unexpected(DictionaryFileError::NotText);
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::unexpected(DictionaryFileError::NotText);
    return text;
}

QFuture<std::expected<QString, DictionaryFileError>> readImportFile(const QString &path)
{
    return runOnPool<std::expected<QString, DictionaryFileError>>([path] { return readAll(path); });
}

QFuture<std::expected<void, DictionaryFileError>> writeExportFile(const QString &path, const QString &text)
{
    return runOnPool<std::expected<void, DictionaryFileError>>(
        [path, bytes = text.toUtf8()]() -> std::expected<void, DictionaryFileError> {
            // Unbuffered: a buffered QSaveFile meets a full disk only while
            // committing, and then reports success for an empty file.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
                !file.commit())
                return std::unexpected(DictionaryFileError::Unwritable);
            return {};
        });
}

}  // namespace orvik::ui
