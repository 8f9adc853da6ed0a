// The session store against a real Secret Service (a private gnome-keyring):
// the token round trip, a missing item that is not an error, and a locked
// keyring that is a failure, never "signed out", and costs no saved session.

#include "src/platform/secret_store.h"
#include "src/service/session_store.h"
#include "tests/support/qt_printers.h"

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

const QString kToken = QStringLiteral("tok-7c1e9a5b-secret");

// Every log line of the test program, to prove the token never reaches one.
QStringList &log_lines()
{
    static QStringList lines;
    return lines;
}

class SessionKeychain : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { log_lines().append(message); });
    }
    static void TearDownTestSuite()
    {
        qInstallMessageHandler(nullptr);
        for (const QString &line : log_lines())
            EXPECT_FALSE(line.contains(kToken)) << qPrintable(line);
    }

    // The keyring lives as long as the test program: each test starts from no item.
    void SetUp() override { ASSERT_TRUE(native::secure_session_clear(*store_)); }

    std::unique_ptr<platform::SecretStore> store_ = platform::make_system_secret_store();
};

TEST_F(SessionKeychain, NoItemLoadsAsTheEmptyTextAndClearingNothingSucceeds)
{
    auto loaded = native::secure_session_load(*store_);
    ASSERT_TRUE(loaded) << qPrintable(loaded.error());
    EXPECT_EQ(*loaded, QString());
    EXPECT_TRUE(native::secure_session_clear(*store_));
}

TEST_F(SessionKeychain, ASecondSaveReplacesTheFirstTrimmed)
{
    ASSERT_TRUE(native::secure_session_save(*store_, QStringLiteral("an-older-token")));
    auto saved = native::secure_session_save(*store_, QStringLiteral("  ") + kToken + QStringLiteral("\n"));
    ASSERT_TRUE(saved) << qPrintable(saved.error());
    auto loaded = native::secure_session_load(*store_);
    ASSERT_TRUE(loaded) << qPrintable(loaded.error());
    EXPECT_EQ(*loaded, kToken);
}

TEST_F(SessionKeychain, ABlankSaveSignsOutAndClearingAgainSucceeds)
{
    ASSERT_TRUE(native::secure_session_save(*store_, kToken));
    ASSERT_TRUE(native::secure_session_save(*store_, QStringLiteral(" \t ")));
    auto loaded = native::secure_session_load(*store_);
    ASSERT_TRUE(loaded) << qPrintable(loaded.error());
    EXPECT_EQ(*loaded, QString()) << "a blank save signs out";
    EXPECT_TRUE(native::secure_session_clear(*store_));
    EXPECT_TRUE(native::secure_session_clear(*store_));
}

std::expected<void, QString> drop_value(const std::expected<QString, QString> &outcome)
{
    if (!outcome)
        return std::unexpected(outcome.error());
    return {};
}

void lock_default_collection()
{
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    SecretCollection *collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
    ASSERT_NE(collection, nullptr);
    GList objects{collection, nullptr, nullptr};
    GError *error = nullptr;
    secret_service_lock_sync(service, &objects, nullptr, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    EXPECT_TRUE(secret_collection_get_locked(collection));
    g_object_unref(collection);
    g_object_unref(service);
}

// Unlocks the default collection with the keyring's password ("pw", given by
// with-keychain) through gnome-keyring's own interface, as a login does; the
// Secret Service's Unlock could only ask for a prompt.
void unlock_with_password()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto call = [&bus](const QString &interface, const QString &method, const QVariantList &arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"), interface, method);
        message.setArguments(arguments);
        return bus.call(message);
    };
    const QString service = QStringLiteral("org.freedesktop.Secret.Service");
    const QDBusMessage session = call(service, QStringLiteral("OpenSession"),
                                      {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    ASSERT_EQ(session.type(), QDBusMessage::ReplyMessage) << qPrintable(session.errorMessage());
    const QDBusMessage alias = call(service, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    ASSERT_EQ(alias.type(), QDBusMessage::ReplyMessage) << qPrintable(alias.errorMessage());

    QDBusArgument secret;
    secret.beginStructure();
    secret << session.arguments().at(1).value<QDBusObjectPath>() << QByteArray() << QByteArray("pw")
           << QStringLiteral("text/plain");
    secret.endStructure();
    const QDBusMessage unlocked =
        call(QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
             QStringLiteral("UnlockWithMasterPassword"), {alias.arguments().at(0), QVariant::fromValue(secret)});
    ASSERT_EQ(unlocked.type(), QDBusMessage::ReplyMessage) << qPrintable(unlocked.errorMessage());
}

TEST_F(SessionKeychain, LockedKeyringFailsInsteadOfLookingSignedOutAndLosesNothing)
{
    ASSERT_TRUE(native::secure_session_save(*store_, kToken));
    lock_default_collection();

    // Each call asks the keyring to unlock; without a display its prompt
    // cannot be shown, and the call fails at once rather than waiting.
    const std::pair<const char *, std::expected<void, QString>> outcomes[] = {
        {"could not read session from keychain: ", drop_value(native::secure_session_load(*store_))},
        {"could not store session in keychain: ", native::secure_session_save(*store_, QStringLiteral("other"))},
        {"could not clear session from keychain: ", native::secure_session_clear(*store_)},
        {"could not clear session from keychain: ", native::secure_session_save(*store_, QStringLiteral(" "))},
    };
    for (const auto &[prefix, outcome] : outcomes) {
        SCOPED_TRACE(prefix);
        ASSERT_FALSE(outcome);
        EXPECT_TRUE(outcome.error().startsWith(QLatin1StringView(prefix))) << qPrintable(outcome.error());
        EXPECT_FALSE(outcome.error().contains(kToken));
    }

    unlock_with_password();
    auto loaded = native::secure_session_load(*store_);
    ASSERT_TRUE(loaded) << qPrintable(loaded.error());
    EXPECT_EQ(*loaded, kToken) << "neither the refused clear nor the refused save touched the saved session";
}

}  // namespace
