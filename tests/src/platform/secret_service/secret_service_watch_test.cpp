// The Secret Service store notices a keyring that comes up after the app, as
// one started late at login does. Runs on a private session bus with no
// keyring: the test itself takes the keyring's name.

#include "src/platform/secret_store.h"

#include "tests/support/bridge_helpers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

using namespace orvik;

TEST(SecretServiceWatch, AKeyringThatComesUpLaterIsAnnounced)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "runs under dbus-run-session";
    ASSERT_FALSE(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")));

    auto store = platform::make_system_secret_store();
    int appeared = 0;
    store->watch_availability([&appeared] { ++appeared; });

    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.secrets")));
    EXPECT_TRUE(test::spin_until([&] { return appeared == 1; }));
    bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
}
