// Secrets in the freedesktop Secret Service (the desktop keyring), one item
// per service and account. libsecret's convenience calls cannot tell a
// locked keyring from a missing item (a locked lookup returns nothing, a
// locked clear "succeeds" without deleting), so every operation first finds
// the items without unlocking and then decides.

#include "src/platform/secret_store.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>

// GLib names struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

Q_LOGGING_CATEGORY(lcSecrets, "orvik.native.secrets")

namespace orvik::platform {
namespace {

const SecretSchema kSchema = {
    "com.orvik.desktop.Password",
    SECRET_SCHEMA_NONE,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

const QString kLocked = QStringLiteral("the keyring is locked");

// Owns a GError and turns it into a description.
struct Error {
    GError *error = nullptr;
    ~Error() { g_clear_error(&error); }
    GError **out() { return &error; }
    explicit operator bool() const { return error != nullptr; }
    QString text() const { return QString::fromUtf8(error ? error->message : "unknown Secret Service error"); }
};

template <typename T> struct GObjectRef {
    T *object = nullptr;
    explicit GObjectRef(T *o = nullptr) : object(o) {}
    GObjectRef(const GObjectRef &) = delete;
    GObjectRef &operator=(const GObjectRef &) = delete;
    ~GObjectRef()
    {
        if (object)
            g_object_unref(object);
    }
    T *get() const { return object; }
};

struct ItemList {
    GList *items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

struct Attributes {
    GHashTable *table;
    Attributes(const QByteArray &service, const QByteArray &account)
        : table(secret_attributes_build(&kSchema, "service", service.constData(), "account", account.constData(),
                                        nullptr))
    {
    }
    ~Attributes() { g_hash_table_unref(table); }
};

class SecretServiceEntry final : public SecretEntry {
public:
    // Takes over a reference to the service.
    SecretServiceEntry(SecretService *service, QString service_name, QString account)
        : service_(service), service_name_(std::move(service_name)), account_(std::move(account))
    {
    }
    ~SecretServiceEntry() override { g_object_unref(service_); }
    SecretServiceEntry(const SecretServiceEntry &) = delete;
    SecretServiceEntry &operator=(const SecretServiceEntry &) = delete;

    std::expected<QString, SecretError> get_password() override
    {
        ItemList found;
        if (auto searched = search(found); !searched)
            return std::unexpected(SecretError{SecretError::Kind::Failed, searched.error()});
        if (!found.items)
            return std::unexpected(SecretError{SecretError::Kind::Missing, QStringLiteral("no such item")});
        SecretItem *item = unlocked_item(found.items);
        if (!item)
            return std::unexpected(SecretError{SecretError::Kind::Failed, kLocked});
        Error error;
        if (!secret_item_load_secret_sync(item, nullptr, error.out()))
            return std::unexpected(SecretError{SecretError::Kind::Failed, error.text()});
        SecretValue *value = secret_item_get_secret(item);
        if (!value)
            return std::unexpected(SecretError{SecretError::Kind::Failed, QStringLiteral("the item holds no secret")});
        gsize length = 0;
        const gchar *bytes = secret_value_get(value, &length);
        QString password = QString::fromUtf8(bytes, static_cast<qsizetype>(length));
        secret_value_unref(value);
        return password;
    }

    std::expected<void, QString> set_password(const QString &password) override
    {
        Error error;
        GObjectRef<SecretCollection> collection(secret_collection_for_alias_sync(
            service_, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
        if (error)
            return std::unexpected(error.text());
        if (!collection.get())
            return std::unexpected(QStringLiteral("the keyring has no default collection"));
        if (secret_collection_get_locked(collection.get()) && !unlock(G_OBJECT(collection.get())))
            return std::unexpected(kLocked);

        const QByteArray secret = password.toUtf8();
        SecretValue *value = secret_value_new(secret.constData(), secret.size(), "text/plain");
        const Attributes attributes(service_name_.toUtf8(), account_.toUtf8());
        const QByteArray label = QStringLiteral("%1 (%2)").arg(service_name_, account_).toUtf8();
        // Storing under the same attributes replaces the item's secret.
        const bool stored = secret_service_store_sync(service_, &kSchema, attributes.table, SECRET_COLLECTION_DEFAULT,
                                                      label.constData(), value, nullptr, error.out());
        secret_value_unref(value);
        if (!stored)
            return std::unexpected(error.text());
        return {};
    }

    std::expected<void, SecretError> delete_item() override
    {
        ItemList found;
        if (auto searched = search(found); !searched)
            return std::unexpected(SecretError{SecretError::Kind::Failed, searched.error()});
        if (!found.items)
            return std::unexpected(SecretError{SecretError::Kind::Missing, QStringLiteral("no such item")});
        for (GList *node = found.items; node; node = node->next) {
            auto *item = SECRET_ITEM(node->data);
            if (secret_item_get_locked(item) && !unlock(G_OBJECT(item)))
                return std::unexpected(SecretError{SecretError::Kind::Failed, kLocked});
            Error error;
            if (!secret_item_delete_sync(item, nullptr, error.out()))
                return std::unexpected(SecretError{SecretError::Kind::Failed, error.text()});
        }
        return {};
    }

private:
    std::expected<void, QString> search(ItemList &found)
    {
        const Attributes attributes(service_name_.toUtf8(), account_.toUtf8());
        Error error;
        found.items =
            secret_service_search_sync(service_, &kSchema, attributes.table, SECRET_SEARCH_ALL, nullptr, error.out());
        if (error)
            return std::unexpected(error.text());
        return {};
    }

    // The first item that is readable, after asking the service to unlock
    // the locked ones (on a desktop the user sees the keyring's prompt).
    SecretItem *unlocked_item(GList *items)
    {
        for (GList *node = items; node; node = node->next) {
            if (!secret_item_get_locked(SECRET_ITEM(node->data)))
                return SECRET_ITEM(node->data);
        }
        for (GList *node = items; node; node = node->next) {
            if (unlock(G_OBJECT(node->data)))
                return SECRET_ITEM(node->data);
        }
        return nullptr;
    }

    // True when the object is unlocked afterwards; a dismissed or failed
    // prompt leaves it locked.
    bool unlock(GObject *object)
    {
        GList objects{object, nullptr, nullptr};
        GList *unlocked = nullptr;
        Error error;
        const gint count = secret_service_unlock_sync(service_, &objects, nullptr, &unlocked, error.out());
        g_list_free_full(unlocked, g_object_unref);
        if (error)
            qCInfo(lcSecrets) << "keyring not unlocked:" << error.text();
        return !error && count > 0;
    }

    SecretService *service_;
    QString service_name_;
    QString account_;
};

class SecretServiceStore final : public SecretStore {
public:
    void watch_availability(std::function<void()> appeared) override
    {
        // The Secret Service is whoever owns this name on the session bus.
        watcher_ = std::make_unique<QDBusServiceWatcher>(QStringLiteral("org.freedesktop.secrets"),
                                                         QDBusConnection::sessionBus(),
                                                         QDBusServiceWatcher::WatchForRegistration);
        QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, watcher_.get(),
                         [appeared = std::move(appeared)] {
                             // libsecret shares one connection to the service and
                             // keeps the session it opened there; a keyring that
                             // was restarted knows nothing of that session, and
                             // every read and store would fail until the app
                             // restarts. The next call connects afresh.
                             secret_service_disconnect();
                             appeared();
                         });
    }

    std::expected<std::unique_ptr<SecretEntry>, QString> open(const QString &service, const QString &account) override
    {
        Error error;
        SecretService *secret_service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, error.out());
        if (!secret_service)
            return std::unexpected(error ? error.text() : QStringLiteral("no Secret Service is running"));
        return std::make_unique<SecretServiceEntry>(secret_service, service, account);
    }

private:
    std::unique_ptr<QDBusServiceWatcher> watcher_;
};

}  // namespace

std::unique_ptr<SecretStore> make_system_secret_store()
{
    return std::make_unique<SecretServiceStore>();
}

}  // namespace orvik::platform
