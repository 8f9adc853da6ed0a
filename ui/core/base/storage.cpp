/*
 * Implements the in-memory store and the process-wide session store built on it.
 */
#include "ui/core/base/storage.h"

namespace orvik::ui {

std::optional<QString> MemoryStorage::getItem(const QString &key) const
{
    const auto it = items_.constFind(key);
    if (it == items_.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryStorage::setItem(const QString &key, const QString &value)
{
    // Overwrites any existing value for the key.
    items_.insert(key, value);
}

void MemoryStorage::removeItem(const QString &key)
{
    items_.remove(key);
}

QStringList MemoryStorage::keys() const
{
    return items_.keys();
}

Storage &sessionStorage()
{
    // Created on first call and kept until the process exits.
    static MemoryStorage store;
    return store;
}

}  // namespace orvik::ui
