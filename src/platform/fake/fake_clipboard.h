#pragma once

#include "src/platform/clipboard.h"

#include <mutex>

namespace orvik::platform {

// An in-memory clipboard for tests; can be told to fail the next writes.
class FakeClipboard final : public Clipboard {
public:
    std::expected<void, QString> write_text(const QString &text) override
    {
        std::lock_guard lock(mutex_);
        if (!failure_.isEmpty())
            return std::unexpected(failure_);
        text_ = text;
        ++writes_;
        return {};
    }
    std::expected<QString, QString> read_text() override
    {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void fail_writes_with(const QString &description)
    {
        std::lock_guard lock(mutex_);
        failure_ = description;
    }
    QString text() const
    {
        std::lock_guard lock(mutex_);
        return text_;
    }
    int writes() const
    {
        std::lock_guard lock(mutex_);
        return writes_;
    }

private:
    mutable std::mutex mutex_;
    QString text_;
    QString failure_;
    int writes_ = 0;
};

}  // namespace orvik::platform
