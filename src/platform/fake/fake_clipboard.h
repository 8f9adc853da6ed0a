/*
 * An in-memory Clipboard for tests, guarded by one mutex so that several threads may use it. Each
 * interface call first adds an entry to the optional shared log and then checks the failure the
 * test has set. The setter and inspector methods neither log nor count. hold_content and
 * take_content let a test decide when another application fetches the content.
 */
#pragma once

#include "src/platform/clipboard.h"
#include "src/platform/fake/operation_log.h"

#include <memory>
#include <mutex>

namespace orvik::platform {

// An in-memory clipboard for tests; can be told to fail the next writes or
// reads. Another application "takes" the content at once unless the test
// holds it back with hold_content(), then releases it with take_content().
class FakeClipboard final : public Clipboard {
public:
    explicit FakeClipboard(std::shared_ptr<OperationLog> log = {}) : log_(std::move(log)) {}

    std::expected<void, QString> write_text(const QString &text) override
    {
        // The entry is logged before the failure check, so a refused write still shows in the log.
        record(QStringLiteral("clipboard write \"%1\"").arg(text));
        std::lock_guard lock(mutex_);
        if (!write_failure_.isEmpty())
            return std::unexpected(write_failure_);
        // Every format is replaced by one text/plain entry, so earlier images or rich text are
        // gone.
        content_ = ClipboardContent{{{QStringLiteral("text/plain"), text.toUtf8()}}};
        // Only successful writes are counted.
        ++writes_;
        return {};
    }
    std::expected<QString, QString> read_text() override
    {
        record(QStringLiteral("clipboard read"));
        std::lock_guard lock(mutex_);
        if (!read_failure_.isEmpty())
            return std::unexpected(read_failure_);
        return text_locked();
    }
    std::expected<ClipboardContent, QString> read_content() override
    {
        record(QStringLiteral("clipboard read content"));
        std::lock_guard lock(mutex_);
        if (!read_failure_.isEmpty())
            return std::unexpected(read_failure_);
        return content_;
    }
    std::expected<void, QString> write_content(const ClipboardContent &content) override
    {
        record(QStringLiteral("clipboard write content"));
        std::lock_guard lock(mutex_);
        if (!write_failure_.isEmpty())
            return std::unexpected(write_failure_);
        content_ = content;
        ++writes_;
        return {};
    }
    void when_content_taken(std::chrono::milliseconds, std::function<void()> done) override
    {
        record(QStringLiteral("clipboard await taken"));
        {
            std::lock_guard lock(mutex_);
            // While held, the callback waits for take_content. The limit is ignored, so a held
            // callback never runs because time has passed.
            if (held_) {
                pending_ = std::move(done);
                return;
            }
        }
        // The callback runs on the calling thread after the lock is released, so it may use the
        // clipboard again.
        done();
    }

    void fail_writes_with(const QString &description)
    {
        std::lock_guard lock(mutex_);
        write_failure_ = description;
    }
    void fail_reads_with(const QString &description)
    {
        std::lock_guard lock(mutex_);
        read_failure_ = description;
    }
    // This is test setup: it counts as no write and leaves no log entry.
    void set_content(const ClipboardContent &content)
    {
        std::lock_guard lock(mutex_);
        content_ = content;
    }
    void hold_content()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void take_content()
    {
        std::function<void()> done;
        {
            std::lock_guard lock(mutex_);
            held_ = false;
            // The callback is taken under the lock and run outside it. A take_content with nothing
            // pending only clears the hold.
            done = std::exchange(pending_, nullptr);
        }
        if (done)
            done();
    }
    QString text() const
    {
        std::lock_guard lock(mutex_);
        return text_locked();
    }
    ClipboardContent content() const
    {
        std::lock_guard lock(mutex_);
        return content_;
    }
    int writes() const
    {
        std::lock_guard lock(mutex_);
        return writes_;
    }

private:
    QString text_locked() const
    {
        // Only the exact "text/plain" format is read, not the charset variant that plain_text_of
        // also accepts.
        for (const auto &[format, bytes] : content_.formats) {
            if (format == QLatin1StringView("text/plain"))
                return QString::fromUtf8(bytes);
        }
        return {};
    }
    void record(const QString &entry)
    {
        if (log_)
            log_->add(entry);
    }

    std::shared_ptr<OperationLog> log_;
    mutable std::mutex mutex_;
    ClipboardContent content_;
    QString write_failure_;
    QString read_failure_;
    bool held_ = false;
    std::function<void()> pending_;
    int writes_ = 0;
};

}  // namespace orvik::platform
