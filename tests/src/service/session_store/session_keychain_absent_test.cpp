// The session commands on a session bus that has no keyring, where none can
// be started on demand: every call fails with its text instead of looking
// signed out or saved. Then a real keyring comes up, as one started late at
// login does, and is announced; from then on the same commands hold the
// session, also after the keyring has been restarted.

#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kToken = QStringLiteral("tok-2f8d41-secret");

class SessionWithoutKeyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "runs under with-keychain --no-keyring";
        ASSERT_FALSE(keyring_registered());
        layer_.bridge().listen(QStringLiteral("orvik:keychain-available"),
                               [this](const QJsonValue &) { ++announced_; });
    }
    void TearDown() override { stop_keyring(); }

    static bool keyring_registered()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecrets);
    }

    // gnome-keyring on the test's bus, its login keyring unlocked (and made
    // on the first start) with the password it reads.
    void start_keyring()
    {
        keyring_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        keyring_.start(
            QStringLiteral("gnome-keyring-daemon"),
            {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        ASSERT_TRUE(keyring_.waitForStarted()) << qPrintable(keyring_.errorString());
        keyring_.write("pw");
        keyring_.closeWriteChannel();
    }
    void stop_keyring()
    {
        if (keyring_.state() == QProcess::NotRunning)
            return;
        keyring_.terminate();
        if (!keyring_.waitForFinished(10000)) {
            keyring_.kill();
            keyring_.waitForFinished();
        }
    }

    bridge::Result invoke(const char *command, const QJsonObject &args = {})
    {
        return test::invoke_and_wait(layer_.bridge(), QString::fromLatin1(command), args);
    }
    // What a command answered, as text: the value (null as "null"), or its error.
    QString answer(const char *command, const QJsonObject &args = {})
    {
        const bridge::Result result = invoke(command, args);
        if (!result)
            return QStringLiteral("error: ") + result.error();
        return result->isNull() ? QStringLiteral("null") : result->toString();
    }

    native::NativeLayer layer_{std::make_unique<platform::FakeClipboard>()};
    QProcess keyring_;
    int announced_ = 0;
};

TEST_F(SessionWithoutKeyring, EveryCallFailsWithItsTextAndNoneLooksLikeSuccess)
{
    const struct {
        const char *command;
        QJsonObject args;
        const char *prefix;
    } cases[] = {
        {"orvik_secure_session_load", {}, "could not read session from keychain: "},
        {"orvik_secure_session_save", {{"token", kToken}}, "could not store session in keychain: "},
        {"orvik_secure_session_clear", {}, "could not clear session from keychain: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const bridge::Result result = invoke(c.command, c.args);
        ASSERT_FALSE(result) << "no keychain is no empty keychain";
        // Opening may already fail, or the first call that reaches the bus.
        EXPECT_TRUE(result.error().startsWith(QLatin1StringView(c.prefix)) ||
                    result.error().startsWith(QLatin1StringView("could not open keychain entry: ")))
            << qPrintable(result.error());
        EXPECT_FALSE(result.error().contains(kToken));
    }
}

TEST_F(SessionWithoutKeyring, AKeyringThatComesUpLaterIsAnnouncedAndThenHoldsTheSession)
{
    ASSERT_FALSE(invoke("orvik_secure_session_load")) << "nothing to read from yet";

    start_keyring();
    ASSERT_TRUE(test::spin_until([&] { return announced_ == 1; }, std::chrono::seconds(60)))
        << "the keyring's name on the bus is announced";
    ASSERT_EQ(answer("orvik_secure_session_save", {{"token", kToken}}), QStringLiteral("null"));
    EXPECT_EQ(answer("orvik_secure_session_load"), kToken);

    // The keyring goes away and comes back, as after a crash: the session it
    // keeps on disk is read again by the same app, without a restart.
    stop_keyring();
    ASSERT_TRUE(test::spin_until([] { return !keyring_registered(); }));
    start_keyring();
    ASSERT_TRUE(test::spin_until([&] { return announced_ == 2; }, std::chrono::seconds(60)));
    EXPECT_EQ(answer("orvik_secure_session_load"), kToken);
    const QString next = kToken + QStringLiteral("-2");
    EXPECT_EQ(answer("orvik_secure_session_save", {{"token", next}}), QStringLiteral("null"));
    EXPECT_EQ(answer("orvik_secure_session_load"), next);
    EXPECT_EQ(answer("orvik_secure_session_clear"), QStringLiteral("null"));
    EXPECT_EQ(answer("orvik_secure_session_load"), QString());
}

}  // namespace
