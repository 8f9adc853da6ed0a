#pragma once
// The operating system's store of secrets (the keychain): one secret per
// service and account name. Calls may block on the user (an unlock prompt);
// never call them on the GUI thread.

#include <QString>

#include <expected>
#include <functional>
#include <memory>

namespace orvik::platform {

struct SecretError {
    enum class Kind {
        Missing,  // no item for this service and account
        Failed,   // anything else: store unavailable, locked, access denied
    };
    Kind kind;
    QString description;
};

class SecretEntry {
public:
    virtual ~SecretEntry() = default;
    virtual std::expected<QString, SecretError> get_password() = 0;
    // Creates the item or replaces its secret.
    virtual std::expected<void, QString> set_password(const QString &password) = 0;
    virtual std::expected<void, SecretError> delete_item() = 0;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual std::expected<std::unique_ptr<SecretEntry>, QString> open(const QString &service,
                                                                      const QString &account) = 0;

    // Calls `appeared` on the calling (main) thread whenever the store comes
    // up after this call, as a keyring daemon does that starts after an app
    // launched at login. Stores that are always there never call it.
    virtual void watch_availability(std::function<void()> appeared) { (void)appeared; }
};

std::unique_ptr<SecretStore> make_system_secret_store();

}  // namespace orvik::platform
