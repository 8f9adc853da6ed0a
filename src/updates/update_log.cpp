#include "src/updates/update_log.h"

#include "src/lib/app_identity.h"
#include "src/lib/app_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace orvik::native {
namespace {

// The manual check and the launch-time task may log at the same moment;
// one at a time keeps a trim from losing the other's line.
std::mutex log_mutex;

void trim_if_large(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= kUpdateLogLimitBytes)
        return;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> lines = in.readAll().split('\n');
    if (in.error() != QFileDevice::NoError)
        return;
    in.close();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the final line break ends the last line
    if (lines.size() > kUpdateLogKeptLines)
        lines = lines.mid(lines.size() - kUpdateLogKeptLines);
    // Unbuffered: a buffered QSaveFile meets a full disk only while
    // committing, and then replaces the log with an empty file.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray kept = lines.join('\n') + '\n';
    if (out.write(kept) == kept.size())
        out.commit();
}

}  // namespace

void append_update_log(const QString &path, const QString &message, std::int64_t epoch_seconds)
{
    std::lock_guard lock(log_mutex);
    trim_if_large(path);
    const QByteArray line =
        QByteArray::number(qMax<std::int64_t>(epoch_seconds, 0)) + " v" + kVersion + ' ' + message.toUtf8() + '\n';
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    ::close(fd);
}

void updater_log(const QString &message)
{
    const QByteArray echo = "auto-update: " + message.toUtf8() + '\n';
    std::fwrite(echo.constData(), 1, static_cast<size_t>(echo.size()), stderr);
    std::fflush(stderr);

    auto path = app_data_path(QStringLiteral("updater.log"));
    if (!path)
        return;
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    append_update_log(*path, message, now.count());
}

}  // namespace orvik::native
