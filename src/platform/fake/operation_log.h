#pragma once
// A shared, thread-safe record of what the fake facilities were asked to do,
// in order, so a test can check a whole sequence (clipboard, waits, keys).

#include <QString>
#include <QStringList>

#include <mutex>

namespace orvik::platform {

class OperationLog {
public:
    void add(const QString &entry)
    {
        std::lock_guard lock(mutex_);
        entries_.append(entry);
    }
    QStringList entries() const
    {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    QStringList entries_;
};

}  // namespace orvik::platform
