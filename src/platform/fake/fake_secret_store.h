/*
 * An in-memory SecretStore for tests. Items live in one hash keyed by service and account, and
 * every Entry that open hands out shares that hash. Entries refer to the store, so they must not
 * outlive it. All state sits under one mutex. The failures given to set_failures are read at each
 * operation, so changing them also affects entries that are already open.
 */
#pragma once

#include "src/platform/secret_store.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <atomic>
#include <mutex>
#include <optional>

namespace orvik::platform {

// An in-memory keychain. It can refuse to open, be locked (every operation
// on an existing item fails, as a locked keyring does), or refuse writes.
class FakeSecretStore final : public SecretStore {
public:
    struct Failures {
        QString open;
        QString write;
        bool locked = false;
    };

    std::expected<std::unique_ptr<SecretEntry>, QString> open(const QString &service, const QString &account) override
    {
        // The flag is recorded before any failure, so a refused open still counts.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            opened_on_gui_thread = true;
        std::lock_guard lock(mutex_);
        if (!failures_.open.isEmpty())
            return std::unexpected(failures_.open);
        // Example: service "s" and account "a" map to the key "s/a", shared with any other entry
        // opened for the same pair.
        return std::make_unique<Entry>(*this, service + QLatin1Char('/') + account);
    }

    void set_failures(Failures failures)
    {
        std::lock_guard lock(mutex_);
        failures_ = std::move(failures);
    }
    std::optional<QString> stored(const QString &service, const QString &account) const
    {
        std::lock_guard lock(mutex_);
        const auto it = items_.constFind(service + QLatin1Char('/') + account);
        if (it == items_.constEnd())
            return std::nullopt;
        return *it;
    }

    std::atomic<bool> opened_on_gui_thread{false};
    // How long a write takes, as a real keychain over D-Bus may.
    std::atomic<int> write_delay_ms{0};

private:
    class Entry final : public SecretEntry {
    public:
        Entry(FakeSecretStore &store, QString key) : store_(store), key_(std::move(key)) {}

        std::expected<QString, SecretError> get_password() override
        {
            std::lock_guard lock(store_.mutex_);
            const auto it = store_.items_.constFind(key_);
            // Missing is checked before locked, so a locked store still reports a missing item as
            // Missing; only existing items fail.
            if (it == store_.items_.constEnd())
                return std::unexpected(SecretError{SecretError::Kind::Missing, QStringLiteral("no such item")});
            if (store_.failures_.locked)
                return std::unexpected(SecretError{SecretError::Kind::Failed, QStringLiteral("the keyring is locked")});
            return *it;
        }
        std::expected<void, QString> set_password(const QString &password) override
        {
            // The delay runs before the lock is taken, so calls from other threads go ahead during
            // a slow write.
            if (const int delay = store_.write_delay_ms.load())
                QThread::msleep(static_cast<unsigned long>(delay));
            std::lock_guard lock(store_.mutex_);
            // A locked store refuses writes even for an item not yet stored, and this failure wins
            // over the write failure text.
            if (store_.failures_.locked)
                return std::unexpected(QStringLiteral("the keyring is locked"));
            if (!store_.failures_.write.isEmpty())
                return std::unexpected(store_.failures_.write);
            // insert replaces any existing password for the same key.
            store_.items_.insert(key_, password);
            return {};
        }
        std::expected<void, SecretError> delete_item() override
        {
            std::lock_guard lock(store_.mutex_);
            if (!store_.items_.contains(key_))
                return std::unexpected(SecretError{SecretError::Kind::Missing, QStringLiteral("no such item")});
            if (store_.failures_.locked)
                return std::unexpected(SecretError{SecretError::Kind::Failed, QStringLiteral("the keyring is locked")});
            store_.items_.remove(key_);
            return {};
        }

    private:
        FakeSecretStore &store_;
        QString key_;
    };

    mutable std::mutex mutex_;
    Failures failures_;
    QHash<QString, QString> items_;
};

}  // namespace orvik::platform
