// The account client's requests and its checks of the service's answers,
// against a recording server.

#include "tests/support/qt_printers.h"
#include "tests/ui/core/account/recording_server.h"
#include "ui/core/account/account_client.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>

using namespace orvik::ui;
using orvik::test::RecordingServer;

namespace {

// The answer to a successful registration. The token and the e-mail carry spaces so that the tests
// can check the client trims them, and the e-mail's capitals let them check it is lowered.
constexpr char kSignedInAnswer[] = R"({"status":"signed_in","session_token":" tok ",
    "user":{"id":"u1","email":" Ada@Example.com "},"device":{"id":"d1","name":"PC","platform":"linux"},
    "session":{"id":"s1","expires_at":"2027-01-01T00:00:00Z"}})";

// Each test gets its own recording server and a client aimed at its URL. server.answer sets what
// later requests get back, and server.last returns what the client sent.
class AccountClientTest : public ::testing::Test {
protected:
    // The outcome's error text, empty on success.
    QString registrationError(int status, const char *body)
    {
        // The answer must be set before the call, because QCoro::waitFor runs the event loop until
        // the request has finished.
        server.answer(status, body);
        // A valid e-mail and device name, so only the service's answer can cause the failure.
        auto outcome = QCoro::waitFor(client.registerDevice("a@b.c", "PC", {}));
        return outcome ? QString() : outcome.error();
    }
    QString deviceListError(const char *body)
    {
        // Always status 200, so only the shape of the body can make the list fail.
        server.answer(200, body);
        auto outcome = QCoro::waitFor(client.listDevices("tok"));
        return outcome ? QString() : outcome.error();
    }

    RecordingServer server;
    QNetworkAccessManager network;
    AccountClient client{network, server.url(), QStringLiteral("Mozilla/5.0 (X11; Linux x86_64)")};
};

TEST_F(AccountClientTest, SendsTheRegistrationAsTheServiceExpects)
{
    server.answer(200, kSignedInAnswer);
    // Padded, mixed-case input and a blank invite code.
    auto reg = QCoro::waitFor(client.registerDevice("  Ada@Example.COM ", " Work PC ", "  "));
    ASSERT_TRUE(reg) << reg.error().toStdString();
    const auto sent = server.last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/auth/devices/register");
    // Registration goes out with no Authorization header.
    EXPECT_TRUE(sent.authorization.empty());
    // The whole body is compared as one object. The e-mail is trimmed and lowered, the device name
    // is trimmed, and any extra key fails the check, so a blank invite code must leave invite_code
    // out.
    EXPECT_EQ(sent.body, QJsonDocument::fromJson(R"({"email":"ada@example.com","device_name":"Work PC",
        "platform":"linux"})")
                             .object());
    // std::get throws if the outcome holds another alternative, which fails the test.
    const auto &signedIn = std::get<SignedIn>(*reg);
    // " tok " in the answer comes back trimmed.
    EXPECT_EQ(signedIn.sessionToken, "tok");
    EXPECT_EQ(signedIn.context.user.email, "ada@example.com");
    EXPECT_EQ(signedIn.context.session.expiresAt, "2027-01-01T00:00:00Z");
}

TEST_F(AccountClientTest, SendsTheTrimmedInviteCodeAndReadsAConfirmationRequest)
{
    server.answer(200, R"({"status":"verification_required","email":"ada@example.com","session_token":"p"})");
    const auto reg = QCoro::waitFor(client.registerDevice("ada@example.com", "PC", " beta-1 "));
    ASSERT_TRUE(reg);
    // The invite code is sent trimmed, " beta-1 " becoming "beta-1".
    EXPECT_EQ(server.last().body.value("invite_code"), QJsonValue("beta-1"));
    // A confirmation request carries only a pending token, with no user or device.
    EXPECT_EQ(std::get<VerificationRequired>(*reg).sessionToken, "p");
}

TEST_F(AccountClientTest, AuthenticatedCallsCarryTheTrimmedTokenAndEncodeDeviceIds)
{
    server.answer(200, R"({"ok":true})");
    // A token with spaces and a device id holding a slash and a space.
    ASSERT_TRUE(QCoro::waitFor(client.revokeDevice(" tok ", "a/b c")));
    const auto sent = server.last();
    EXPECT_EQ(sent.method, "DELETE");
    // The id is percent-encoded, so its slash cannot open a new path segment.
    EXPECT_EQ(sent.path, "/api/auth/devices/a%2Fb%20c");
    // The token is trimmed before it goes into the Bearer header.
    EXPECT_EQ(sent.authorization, "Bearer tok");
}

TEST_F(AccountClientTest, RefusesBadInputBeforeAnyRequest)
{
    // "@example.com" has nothing before the @, and "ada@" has nothing after it. Each case must
    // fail with exactly this text.
    const struct {
        const char *email, *device, *error;
    } cases[] = {
        {"  ", "PC", "email must be a non-empty string"},
        {"ada", "PC", "email must be valid"},
        {"@example.com", "PC", "email must be valid"},
        {"ada@", "PC", "email must be valid"},
        {"ada@example.com", " ", "deviceName must be a non-empty string"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QCoro::waitFor(client.registerDevice(c.email, c.device, {})).error(), c.error) << c.email;
    EXPECT_EQ(QCoro::waitFor(client.verifySession(" ")).error(), "sessionToken must be a non-empty string");
    EXPECT_EQ(QCoro::waitFor(client.revokeDevice("tok", "")).error(), "deviceId must be a non-empty string");
    // No request reached the server, so every refusal happened in the client.
    EXPECT_EQ(server.count(), 0u);
}

TEST_F(AccountClientTest, RefusesRegistrationAnswersItCannotUse)
{
    // For a 429 the error names only the status and drops the service's detail. A signed-in answer
    // whose device platform is blank is refused by name.
    const struct {
        int status;
        const char *body, *error;
    } cases[] = {
        {429, R"({"detail":"slow down"})", "Device registration failed (429)"},
        {200, "[]", "login response must be an object"},
        {200, R"({"status":"verification_required","email":"a@b.c"})", "session_token must be a non-empty string"},
        {200, R"({"session_token":"t","user":{"id":"u","email":"a@b.c"},
            "device":{"id":"d","name":"PC","platform":" "},"session":{"id":"s"}})",
         "device.platform must be a non-empty string"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(registrationError(c.status, c.body), c.error) << c.body;
}

TEST_F(AccountClientTest, RefusesDeviceListsItCannotUse)
{
    // The error names the first bad element by its index, so the number 3 in second place is
    // reported as devices[1].
    const struct {
        const char *body, *error;
    } cases[] = {
        {"[]", "device list response must be an object"},
        {R"({"devices":{}})", "devices must be an array"},
        {R"({"devices":[{"id":"a","name":"n","platform":"p","created_at":"c"}, 3]})", "devices[1] must be an object"},
        {R"({"devices":[{"id":" ","name":"n","platform":"p","created_at":"c"}]})",
         "devices[0].id must be a non-empty string"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deviceListError(c.body), c.error) << c.body;
}

TEST_F(AccountClientTest, ReadsRevocationAndTheCurrentDeviceOnlyFromUsableValues)
{
    // A blank revoked_at counts as not revoked, and "current":"yes" is not a boolean, so only the
    // second device is current.
    server.answer(200, R"({"devices":[{"id":"a","name":"n","platform":"p","created_at":"c","revoked_at":" ",
        "current":"yes"},{"id":"b","name":"m","platform":"p","created_at":"c","revoked_at":"r","current":true}]})");
    const auto devices = QCoro::waitFor(client.listDevices("tok"));
    ASSERT_TRUE(devices);
    EXPECT_EQ(devices->at(0).revokedAt, std::nullopt);
    EXPECT_FALSE(devices->at(0).current);
    EXPECT_EQ(devices->at(1).revokedAt, "r");
    EXPECT_TRUE(devices->at(1).current);
}

TEST_F(AccountClientTest, AnAccountAnswerWithUnusableFiguresIsAcceptedWithoutUsage)
{
    // A quota sent as a string makes the answer still accepted, but with no usage.
    server.answer(200, R"({"quota_seconds":"600","used_seconds_this_month":1})");
    const auto me = QCoro::waitFor(client.fetchMe("tok"));
    EXPECT_TRUE(me.accepted);
    EXPECT_FALSE(me.usage);
}

// Known platform texts map to mac, windows or linux, and anything else maps to unknown.
TEST(AccountClient, PlatformFromThePlatformText)
{
    EXPECT_EQ(devicePlatform("MacIntel"), "mac");
    EXPECT_EQ(devicePlatform("Win32"), "windows");
    EXPECT_EQ(devicePlatform("debian linux"), "linux");
    EXPECT_EQ(devicePlatform("FreeBSD amd64"), "unknown");
    // This expects the tests to run on a Linux host.
    EXPECT_EQ(devicePlatform(systemPlatformText()), "linux");
}

}  // namespace
