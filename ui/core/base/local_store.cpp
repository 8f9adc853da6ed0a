#include "ui/core/base/local_store.h"

#include "ui/core/base/app_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

namespace orvik::ui {
namespace {

Q_LOGGING_CATEGORY(lcStorage, "orvik.ui.storage")

QHash<QString, QString> readItems(const QString &path)
{
    QHash<QString, QString> items;
    QFile file(path);
    if (!file.exists())
        return items;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcStorage) << "local store unreadable, starting empty:" << file.errorString();
        return items;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcStorage) << "local store damaged, starting empty";
        return items;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Every value is text; anything else was not written by us.
        if (it.value().isString())
            items.insert(it.key(), it.value().toString());
    }
    return items;
}

}  // namespace

LocalStore::LocalStore(QString filePath) : path_(std::move(filePath)), items_(readItems(path_))
{
    writer_.setMaxThreadCount(1);
    writer_.setExpiryTimeout(-1);
}

LocalStore::~LocalStore()
{
    flush();
}

QString LocalStore::defaultPath()
{
    return appDataDirectory() + QStringLiteral("/local_storage.json");
}

std::optional<QString> LocalStore::getItem(const QString &key) const
{
    const auto it = items_.constFind(key);
    if (it == items_.constEnd())
        return std::nullopt;
    return *it;
}

void LocalStore::setItem(const QString &key, const QString &value)
{
    const auto it = items_.constFind(key);
    if (it != items_.constEnd() && *it == value)
        return;
    items_.insert(key, value);
    scheduleWrite();
}

void LocalStore::removeItem(const QString &key)
{
    if (items_.remove(key))
        scheduleWrite();
}

QStringList LocalStore::keys() const
{
    return items_.keys();
}

void LocalStore::flush()
{
    writer_.waitForDone();
    std::optional<QByteArray> unwritten;
    {
        std::lock_guard lock(pendingMutex_);
        unwritten.swap(unwritten_);
    }
    if (!unwritten)
        return;
    queueWrite(std::move(*unwritten));
    writer_.waitForDone();
}

void LocalStore::scheduleWrite()
{
    QJsonObject object;
    for (auto it = items_.constBegin(); it != items_.constEnd(); ++it)
        object.insert(it.key(), it.value());
    queueWrite(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void LocalStore::queueWrite(QByteArray snapshot)
{
    bool alreadyQueued = false;
    {
        std::lock_guard lock(pendingMutex_);
        alreadyQueued = pending_.has_value();
        pending_ = std::move(snapshot);
        unwritten_.reset();
    }
    if (!alreadyQueued)
        writer_.start([this] { writePending(); });
}

void LocalStore::writePending()
{
    QByteArray bytes;
    {
        std::lock_guard lock(pendingMutex_);
        if (!pending_)
            return;
        bytes = std::move(*pending_);
        pending_.reset();
    }
    // Private to the user: the file holds their settings, snippets and
    // dictionary, and so does the app's folder (tightened even when an
    // older version created it); a folder the caller chose is left as it is.
    const QString dir = QFileInfo(path_).absolutePath();
    const bool created = !QFileInfo::exists(dir) && QDir().mkpath(dir);
    if (created || path_ == defaultPath())
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Unbuffered, so that a full disk fails the write itself: a buffered
    // QSaveFile (Qt 6.4) meets the error only while committing, reports
    // success all the same and puts an empty file in the store's place.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        qCWarning(lcStorage) << "local store not written, keeping the change in memory:" << file.errorString();
        std::lock_guard lock(pendingMutex_);
        if (!pending_)
            unwritten_ = std::move(bytes);
    }
}

}  // namespace orvik::ui
