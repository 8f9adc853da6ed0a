#pragma once
// The persistent local store: every key and value in one JSON object in
// the application data directory. The file is read once when the store is
// opened; afterwards the store answers from memory and writes the whole
// object back atomically after each change, on a writer thread so that the
// user interface never waits for the disk.

#include "ui/core/base/storage.h"

#include <QByteArray>
#include <QThreadPool>

#include <mutex>

namespace orvik::ui {

class LocalStore final : public Storage {
public:
    // Opens the store kept in `filePath`. A missing, unreadable or damaged
    // file gives an empty store.
    explicit LocalStore(QString filePath);
    // Waits for the last change to reach the disk.
    ~LocalStore() override;

    LocalStore(const LocalStore &) = delete;
    LocalStore &operator=(const LocalStore &) = delete;

    // $XDG_DATA_HOME/com.orvik.desktop/local_storage.json
    static QString defaultPath();

    std::optional<QString> getItem(const QString &key) const override;
    void setItem(const QString &key, const QString &value) override;
    void removeItem(const QString &key) override;
    QStringList keys() const override;

    // Blocks until every change made so far has been written (or failed).
    // A write that failed (a full disk) and has no newer change after it is
    // tried once more first, so that quitting does not lose it.
    void flush();

    const QString &filePath() const { return path_; }

private:
    void scheduleWrite();
    void queueWrite(QByteArray snapshot);
    void writePending();

    QString path_;
    QHash<QString, QString> items_;

    // Changes are written in order by a single writer; a snapshot that is
    // still waiting is replaced by a newer one instead of queueing both.
    QThreadPool writer_;
    std::mutex pendingMutex_;
    std::optional<QByteArray> pending_;
    // The last snapshot when writing it failed; written by the next change.
    std::optional<QByteArray> unwritten_;
};

}  // namespace orvik::ui
