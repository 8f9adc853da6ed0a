#pragma once
// A store whose reads and writes can be made to fail, as an unavailable or
// full local store does.

#include "ui/core/base/storage.h"

namespace orvik::test {

class FlakyStorage : public ui::MemoryStorage {
public:
    bool readable = true;
    bool writable = true;

    std::optional<QString> getItem(const QString &key) const override
    {
        return readable ? MemoryStorage::getItem(key) : std::nullopt;
    }
    void setItem(const QString &key, const QString &value) override
    {
        if (writable)
            MemoryStorage::setItem(key, value);
    }
    void removeItem(const QString &key) override
    {
        if (writable)
            MemoryStorage::removeItem(key);
    }
};

}  // namespace orvik::test
