#include "ui/core/audio/media_codecs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QThreadPool>

#include <mutex>

namespace orvik::ui {
namespace {

// Beside the executable (a portable tree or the build's own programs), then
// the install tree's lib folder, then the build tree of a developer build.
QStringList moduleCandidates()
{
    QStringList dirs;
    if (QCoreApplication::instance()) {
        const QString executableDir = QCoreApplication::applicationDirPath();
        dirs << executableDir << executableDir + QStringLiteral("/../lib/orvik");
    }
#ifdef ORVIK_MEDIA_MODULE_DIR
    dirs << QStringLiteral(ORVIK_MEDIA_MODULE_DIR);
#endif
    QStringList paths;
    for (const QString &dir : dirs)
        paths << QDir::cleanPath(QDir(dir).filePath(QString::fromLatin1(kMediaCodecsModule)));
    paths.removeDuplicates();
    return paths;
}

MediaCodecsResult loadModule(const QStringList &candidates)
{
    QStringList failures;
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: encoders made by the module may live until exit.
        auto *library = new QLibrary(path);
        if (!library->load()) {
            failures << library->errorString();
            delete library;
            continue;
        }
        auto entry = reinterpret_cast<MediaCodecsEntry>(library->resolve(kMediaCodecsEntry));
        if (const MediaCodecs *codecs = entry ? entry(ORVIK_MEDIA_APP_VERSION) : nullptr)
            return codecs;
        failures << QStringLiteral("%1 does not belong to this version of Orvik").arg(path);
    }
    if (failures.isEmpty())
        failures << QStringLiteral("%1 was not found").arg(QLatin1StringView(kMediaCodecsModule));
    return std::unexpected(QStringLiteral("the audio codecs could not be loaded: ") +
                           failures.join(QStringLiteral("; ")));
}

// Tells waiting objects that a load finished; queued to each one's thread.
class LoadNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

struct LoadState {
    std::once_flag once;
    MediaCodecsResult result = std::unexpected(QString());
    // `finished` and connecting a waiter are ordered by the mutex, so a
    // waiter either sees the load finished or hears the signal.
    QMutex mutex;
    bool finished = false;
    bool workerStarted = false;
    LoadNotifier *notifier = new LoadNotifier;  // lives until exit, like the module
};

LoadState &state()
{
    static LoadState s;
    return s;
}

// `candidates` are worked out by the caller: the application's path is
// better not read first on a worker thread.
const MediaCodecsResult &loadOnce(const QStringList &candidates)
{
    auto &s = state();
    std::call_once(s.once, [&s, &candidates] { s.result = loadModule(candidates); });
    QMutexLocker lock(&s.mutex);
    s.finished = true;
    return s.result;
}

}  // namespace

const MediaCodecsResult &loadMediaCodecs()
{
    if (loadedMediaCodecs())
        return state().result;
    return loadOnce(moduleCandidates());
}

const MediaCodecs *loadedMediaCodecs()
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    return s.finished && s.result ? *s.result : nullptr;
}

void whenMediaCodecsLoaded(QObject *context, std::function<void(const MediaCodecsResult &)> done)
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.finished) {
        lock.unlock();
        QMetaObject::invokeMethod(
            context, [done = std::move(done), &s] { done(s.result); }, Qt::QueuedConnection);
        return;
    }
    QObject::connect(
        s.notifier, &LoadNotifier::finished, context, [done = std::move(done), &s] { done(s.result); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    if (!std::exchange(s.workerStarted, true)) {
        QThreadPool::globalInstance()->start([&s, candidates = moduleCandidates()] {
            loadOnce(candidates);
            Q_EMIT s.notifier->finished();
        });
    }
}

std::expected<std::unique_ptr<WebmOpusEncoder>, QString> WebmOpusEncoder::create(int inputRate, int bitRate)
{
    const auto &codecs = loadMediaCodecs();
    if (!codecs)
        return std::unexpected(codecs.error());
    return (*codecs)->createWebmOpusEncoder(inputRate, bitRate);
}

}  // namespace orvik::ui

#include "media_codecs.moc"
