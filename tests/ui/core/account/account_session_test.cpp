// The account: the client's requests and answer checks against a recording
// server, and the sign-in, confirmation, restore and sign-out flows against
// a real local backend with a scriptable keychain.

#include "tests/backend/backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "tests/ui/support/manual_timers.h"
#include "ui/core/account/account_session.h"
#include "ui/core/account/account_texts.h"
#include "ui/core/base/build_config.h"
#include "ui/core/service/service_base_url.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include <QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>

using namespace orvik::ui;
using orvik::backend::testing::LocalBackend;
using orvik::test::ManualTimers;
using orvik::test::spin_until;

namespace {

// ---------------------------------------------------------------- the client's wire

// Records each request (method, path, Authorization, JSON body) and answers
// with the scripted status and body.
class RecordingServer {
public:
    struct Request {
        std::string method, path, authorization;  // path as sent, still encoded
        QJsonObject body;
        bool hasBody = false;
    };

    RecordingServer()
    {
        const auto record = [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(mutex_);
            const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
            requests_.push_back(
                {req.method, req.target, req.get_header_value("Authorization"), body.object(), body.isObject()});
            res.status = status_;
            res.set_content(body_, "application/json");
        };
        server_.Get(".*", record);
        server_.Post(".*", record);
        server_.Delete(".*", record);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() before the server runs would be lost and the join would hang.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RecordingServer()
    {
        server_.stop();
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
    void answer(int status, std::string body)
    {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    Request last()
    {
        std::lock_guard lock(mutex_);
        return requests_.empty() ? Request{} : requests_.back();
    }
    size_t count()
    {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Request> requests_;
    int status_ = 200;
    std::string body_ = "{}";
};

constexpr char kSignedInAnswer[] = R"({"status":"signed_in","session_token":" tok ",
    "user":{"id":"u1","email":" Ada@Example.com "},"device":{"id":"d1","name":"PC","platform":"linux"},
    "session":{"id":"s1","expires_at":"2027-01-01T00:00:00Z"}})";

TEST(AccountClient, SendsTheRegistrationAsTheServiceExpects)
{
    RecordingServer server;
    QNetworkAccessManager network;
    AccountClient client(network, server.url(), "Mozilla/5.0 (X11; Linux x86_64)");

    server.answer(200, kSignedInAnswer);
    auto reg = QCoro::waitFor(client.registerDevice("  Ada@Example.COM ", " Work PC ", "  "));
    ASSERT_TRUE(reg) << reg.error().toStdString();
    auto sent = server.last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/auth/devices/register");
    EXPECT_TRUE(sent.authorization.empty());
    EXPECT_EQ(sent.body, QJsonDocument::fromJson(R"({"email":"ada@example.com","device_name":"Work PC",
        "platform":"linux"})")
                             .object());
    const auto &signedIn = std::get<SignedIn>(*reg);
    EXPECT_EQ(signedIn.sessionToken, "tok");
    EXPECT_EQ(signedIn.context.user.email, "ada@example.com");
    EXPECT_EQ(signedIn.context.session.expiresAt, "2027-01-01T00:00:00Z");

    server.answer(200, R"({"status":"verification_required","email":"ada@example.com","session_token":"p"})");
    reg = QCoro::waitFor(client.registerDevice("ada@example.com", "PC", " beta-1 "));
    ASSERT_TRUE(reg);
    EXPECT_EQ(server.last().body.value("invite_code"), QJsonValue("beta-1"));
    EXPECT_EQ(std::get<VerificationRequired>(*reg).sessionToken, "p");

    // Authenticated calls carry the trimmed token; device ids are URL-encoded.
    server.answer(200, R"({"ok":true})");
    ASSERT_TRUE(QCoro::waitFor(client.revokeDevice(" tok ", "a/b c")));
    sent = server.last();
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.path, "/api/auth/devices/a%2Fb%20c");
    EXPECT_EQ(sent.authorization, "Bearer tok");
}

TEST(AccountClient, RefusesBadInputBeforeAnyRequest)
{
    RecordingServer server;
    QNetworkAccessManager network;
    AccountClient client(network, server.url());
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
    EXPECT_EQ(server.count(), 0u);
}

TEST(AccountClient, ChecksTheServicesAnswers)
{
    RecordingServer server;
    QNetworkAccessManager network;
    AccountClient client(network, server.url());
    const auto registration = [&](int status, const char *body) {
        server.answer(status, body);
        auto outcome = QCoro::waitFor(client.registerDevice("a@b.c", "PC", {}));
        return outcome ? QString() : outcome.error();
    };
    EXPECT_EQ(registration(429, R"({"detail":"slow down"})"), "Device registration failed (429)");
    EXPECT_EQ(registration(200, "[]"), "login response must be an object");
    EXPECT_EQ(registration(200, R"({"status":"verification_required","email":"a@b.c"})"),
              "session_token must be a non-empty string");
    EXPECT_EQ(registration(200, R"({"session_token":"t","user":{"id":"u","email":"a@b.c"},
        "device":{"id":"d","name":"PC","platform":" "},"session":{"id":"s"}})"),
              "device.platform must be a non-empty string");

    const auto deviceList = [&](const char *body) {
        server.answer(200, body);
        auto outcome = QCoro::waitFor(client.listDevices("tok"));
        return outcome ? QString() : outcome.error();
    };
    EXPECT_EQ(deviceList("[]"), "device list response must be an object");
    EXPECT_EQ(deviceList(R"({"devices":{}})"), "devices must be an array");
    EXPECT_EQ(deviceList(R"({"devices":[{"id":"a","name":"n","platform":"p","created_at":"c"}, 3]})"),
              "devices[1] must be an object");
    EXPECT_EQ(deviceList(R"({"devices":[{"id":" ","name":"n","platform":"p","created_at":"c"}]})"),
              "devices[0].id must be a non-empty string");
    server.answer(200, R"({"devices":[{"id":"a","name":"n","platform":"p","created_at":"c","revoked_at":" ",
        "current":"yes"},{"id":"b","name":"m","platform":"p","created_at":"c","revoked_at":"r","current":true}]})");
    const auto devices = QCoro::waitFor(client.listDevices("tok"));
    ASSERT_TRUE(devices);
    EXPECT_EQ(devices->at(0).revokedAt, std::nullopt);
    EXPECT_FALSE(devices->at(0).current);
    EXPECT_EQ(devices->at(1).revokedAt, "r");
    EXPECT_TRUE(devices->at(1).current);

    server.answer(200, R"({"quota_seconds":"600","used_seconds_this_month":1})");
    const auto me = QCoro::waitFor(client.fetchMe("tok"));
    EXPECT_TRUE(me.accepted);
    EXPECT_FALSE(me.usage);
}

TEST(AccountClient, PlatformFromThePlatformText)
{
    EXPECT_EQ(devicePlatform("MacIntel"), "mac");
    EXPECT_EQ(devicePlatform("Win32"), "windows");
    EXPECT_EQ(devicePlatform("debian linux"), "linux");
    EXPECT_EQ(devicePlatform("FreeBSD amd64"), "unknown");
    EXPECT_EQ(devicePlatform(systemPlatformText()), "linux");
}

// ---------------------------------------------------------------- the flows

// A keychain behind the secure session commands that can be told to refuse.
struct FakeKeychain {
    orvik::test::FakeBridge bridge;
    QString item;
    bool refuseWrites = false;
    bool refuseReads = false;
    // Runs while a save is under way, before its answer.
    std::function<void()> duringSave;

    FakeKeychain()
    {
        bridge.on("orvik_secure_session_save", [this](const QJsonObject &args) -> orvik::bridge::Result {
            if (duringSave)
                std::exchange(duringSave, nullptr)();
            if (refuseWrites)
                return std::unexpected(QStringLiteral("could not store session in keychain: locked"));
            item = args.value("token").toString().trimmed();
            return QJsonValue();
        });
        bridge.on("orvik_secure_session_load", [this](const QJsonObject &) -> orvik::bridge::Result {
            if (refuseReads)
                return std::unexpected(QStringLiteral("could not read session from keychain: locked"));
            return QJsonValue(item);
        });
        bridge.on("orvik_secure_session_clear", [this](const QJsonObject &) -> orvik::bridge::Result {
            item.clear();
            return QJsonValue();
        });
    }
};

// One main window's account state over a keychain and a backend.
struct Window {
    QNetworkAccessManager network;
    ManualTimers timers;
    AccountSession session;
    QStringList log;
    QStringList established;
    int ended = 0;
    int restoresFinished = 0;
    QStringList keychainFailures;

    Window(FakeKeychain &keychain, const QString &url)
        : session(network, &keychain.bridge, url, AccountSessionOptions{.timers = timers.factory()})
    {
        QObject::connect(&session, &AccountSession::logged, [this](const QString &line) { log << line; });
        QObject::connect(&session, &AccountSession::sessionEstablished,
                         [this](const QString &token) { established << token; });
        QObject::connect(&session, &AccountSession::sessionEnded, [this] { ++ended; });
        QObject::connect(&session, &AccountSession::restoreFinished, [this] { ++restoresFinished; });
        QObject::connect(&session, &AccountSession::keychainFailureReported,
                         [this](const KeychainFailure &f) { keychainFailures << f.breadcrumb; });
    }
    Window(FakeKeychain &keychain, LocalBackend &backend) : Window(keychain, QString::fromStdString(backend.url())) {}

    void signIn(const QString &email)
    {
        session.setEmail(email);
        session.signIn();
    }
    // Lets queued replies and requests run for a while.
    static void settle(int ms = 200)
    {
        spin_until([] { return false; }, std::chrono::milliseconds(ms));
    }
    bool idle()
    {
        return spin_until([this] { return !session.busy(); });
    }
};

std::string confirmationLink(LocalBackend &backend)
{
    std::string link;
    for (const auto &line : backend.log_lines()) {
        if (const auto at = line.find("/api/auth/devices/confirm?code="); at != std::string::npos)
            link = line.substr(at);
    }
    return link;
}

TEST(AccountSession, SignInKeepsTheTokenInTheKeychainAndLoadsTheAccount)
{
    LocalBackend backend;
    FakeKeychain keychain;
    Window window(keychain, backend);
    window.session.setDeviceName(" Work PC ");
    window.session.setInviteCode("code-1");
    window.signIn("  Ada@Example.COM ");
    EXPECT_TRUE(window.session.busy());
    ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));

    const QString token = window.session.sessionToken();
    EXPECT_EQ(keychain.item, token);
    EXPECT_EQ(window.session.verifiedToken(), token);
    EXPECT_EQ(window.session.user()->user.email, "ada@example.com");
    EXPECT_TRUE(window.session.inviteCode().isEmpty());
    EXPECT_TRUE(window.session.authMessage().isEmpty());
    ASSERT_EQ(window.session.devices().size(), 1);
    EXPECT_EQ(window.session.devices()[0].name, "Work PC");
    EXPECT_TRUE(window.session.devices()[0].current);
    EXPECT_EQ(window.established, QStringList{token});
    EXPECT_EQ(window.log, (QStringList{"auth: registering device", "auth: signed in as ada@example.com"}));
    EXPECT_FALSE(window.session.keychainSaveFailed());

    ASSERT_TRUE(spin_until([&] { return !window.session.usageLoading(); }));
    EXPECT_EQ(usageCardLabel(window.session.usage(), false, i18n::Translator(QStringLiteral("en"))), "Unlimited");
}

TEST(AccountSession, FailedSignInShowsTheAuthErrorText)
{
    LocalBackend backend;
    FakeKeychain keychain;
    Window window(keychain, backend);
    // Refused before any request.
    for (const char *email : {"ada", "@example.com", "ada@", " "}) {
        window.signIn(email);
        ASSERT_TRUE(window.idle());
        EXPECT_EQ(window.session.authMessage(), "Authentication failed. Please try again.") << email;
    }
    window.session.setDeviceName("  ");
    window.signIn("ada@example.com");
    ASSERT_TRUE(window.idle());
    EXPECT_EQ(window.session.authMessage(), "Authentication failed. Please try again.");
    EXPECT_FALSE(window.session.signedIn());
    EXPECT_TRUE(window.log.contains("auth: login failed: Authentication failed. Please try again."));
    for (const auto &line : backend.log_lines())
        EXPECT_EQ(line.find("signed in"), std::string::npos) << line;

    // Refused by the service, by status.
    RecordingServer server;
    Window other(keychain, server.url());
    const std::pair<int, const char *> statuses[] = {
        {401, "Sign in again, then retry."},
        {403, "Sign in again, then retry."},
        {429, "Usage limit reached. Please wait and try again."},
        {422, "Request could not be processed."},
        {503, "Service is unavailable. Please try again."},
        {404, "Request failed. Please try again."},
    };
    for (const auto &[status, text] : statuses) {
        server.answer(status, "{}");
        other.signIn("ada@example.com");
        ASSERT_TRUE(other.idle());
        EXPECT_EQ(other.session.authMessage(), text) << status;
    }
}

TEST(AccountSession, ConfirmationIsPolledUntilTheLinkIsOpened)
{
    LocalBackend backend({.confirm_by_email = true});
    FakeKeychain keychain;
    Window window(keychain, backend);
    window.signIn("bo@example.com");
    ASSERT_TRUE(window.idle());
    ASSERT_TRUE(window.session.pendingConfirmation());
    const QString pendingToken = window.session.pendingConfirmation()->sessionToken;
    EXPECT_EQ(window.session.pendingConfirmation()->email, "bo@example.com");
    EXPECT_EQ(window.session.authMessage(), "Check bo@example.com for the link that confirms this PC.");
    EXPECT_FALSE(window.session.signedIn());
    EXPECT_TRUE(keychain.item.isEmpty());

    // Not confirmed yet: a check leaves everything waiting.
    window.session.checkAgain();
    ASSERT_TRUE(spin_until([&] { return window.log.last().startsWith("auth: still waiting"); }));
    EXPECT_EQ(window.log.last(), "auth: still waiting for confirmation for bo@example.com");
    window.timers.advance(3500);
    window.settle();
    EXPECT_TRUE(window.session.pendingConfirmation());

    // The link is opened; the next poll, a full interval later, confirms.
    ASSERT_EQ(backend.get(confirmationLink(backend)).status, 200);
    window.timers.advance(3499);
    window.settle();
    EXPECT_FALSE(window.session.signedIn());
    window.timers.advance(1);
    ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));
    EXPECT_FALSE(window.session.pendingConfirmation());
    EXPECT_EQ(window.session.sessionToken(), pendingToken);
    EXPECT_EQ(keychain.item, pendingToken);
    EXPECT_EQ(window.session.devices().size(), 1);
    EXPECT_EQ(window.established, QStringList{pendingToken});
    EXPECT_TRUE(window.log.contains("auth: device confirmed for bo@example.com"));
    EXPECT_EQ(window.timers.running(), 0);
}

TEST(AccountSession, ConfirmationPollKeepsTryingWhileTheServiceFails)
{
    RecordingServer server;
    FakeKeychain keychain;
    Window window(keychain, server.url());
    server.answer(200, R"({"status":"verification_required","email":"bo@example.com","session_token":"p"})");
    window.signIn("bo@example.com");
    ASSERT_TRUE(window.idle());
    ASSERT_TRUE(window.session.pendingConfirmation());

    // The service is down: every 3.5 s one more check, and still waiting.
    server.answer(503, "{}");
    for (size_t polls = 1; polls <= 3; ++polls) {
        const size_t before = server.count();
        window.timers.advance(3500);
        ASSERT_TRUE(spin_until([&] { return server.count() == before + 1; }));
        window.settle(50);
        EXPECT_EQ(server.last().path, "/api/me");
        EXPECT_EQ(server.last().authorization, "Bearer p");
        EXPECT_TRUE(window.session.pendingConfirmation());
    }
    EXPECT_FALSE(window.log.contains("auth: confirming device"));

    // Back, and the link was opened meanwhile: one answer serves /api/me,
    // the session check and the device list.
    server.answer(200, R"({"user":{"id":"u","email":"bo@example.com"},
        "device":{"id":"d","name":"PC","platform":"linux"},"session":{"id":"s"},"devices":[]})");
    window.timers.advance(3500);
    ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));
    EXPECT_EQ(window.session.sessionToken(), "p");
    EXPECT_EQ(keychain.item, "p");
}

TEST(AccountSession, UsingADifferentEmailStopsWaiting)
{
    LocalBackend backend({.confirm_by_email = true});
    FakeKeychain keychain;
    Window window(keychain, backend);
    window.signIn("bo@example.com");
    ASSERT_TRUE(window.idle());
    window.session.useDifferentEmail();
    EXPECT_FALSE(window.session.pendingConfirmation());
    EXPECT_EQ(window.timers.running(), 0);
    EXPECT_EQ(window.log.last(), "auth: pending device confirmation cancelled");

    ASSERT_EQ(backend.get(confirmationLink(backend)).status, 200);
    window.timers.advance(10'000);
    window.settle();
    EXPECT_FALSE(window.session.signedIn());
    EXPECT_TRUE(keychain.item.isEmpty());
}

TEST(AccountSession, RefusingKeychainDoesNotBlockSignInButTheSignInIsLostOnRestart)
{
    LocalBackend backend;
    FakeKeychain keychain;
    keychain.refuseWrites = true;
    {
        Window window(keychain, backend);
        window.signIn("ada@example.com");
        ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));
        EXPECT_TRUE(window.session.keychainSaveFailed());
        EXPECT_EQ(window.keychainFailures, QStringList{"keychain_session_save_failed"});

        // "Try saving again" once the keychain works clears the warning.
        keychain.refuseWrites = false;
        window.session.retryKeychainSave();
        ASSERT_TRUE(spin_until([&] { return !window.session.keychainSaveFailed(); }));
        EXPECT_EQ(keychain.item, window.session.sessionToken());
        keychain.refuseWrites = true;
        keychain.item.clear();  // as if the save had never worked
    }
    Window restarted(keychain, backend);
    restarted.session.restore();
    ASSERT_TRUE(spin_until([&] { return restarted.restoresFinished == 1; }));
    EXPECT_FALSE(restarted.session.signedIn());
    EXPECT_TRUE(restarted.session.authMessage().isEmpty());
    EXPECT_TRUE(restarted.log.isEmpty());
}

TEST(AccountSession, UnreadableKeychainIsReportedAtStartUp)
{
    LocalBackend backend;
    FakeKeychain keychain;
    keychain.item = QString::fromStdString(backend.sign_in("ada@example.com"));
    keychain.refuseReads = true;
    Window window(keychain, backend);
    window.session.restore();
    ASSERT_TRUE(spin_until([&] { return window.restoresFinished == 1; }));
    EXPECT_TRUE(window.session.keychainLoadFailed());
    EXPECT_EQ(window.keychainFailures, QStringList{"keychain_session_load_failed"});
    EXPECT_FALSE(window.session.signedIn());
    EXPECT_FALSE(keychain.item.isEmpty());  // nothing was thrown away
}

TEST(AccountSession, RestoreKeepsAValidSessionAndDropsARefusedOne)
{
    LocalBackend backend;
    {
        FakeKeychain keychain;
        keychain.item = QString::fromStdString(backend.sign_in("ada@example.com"));
        Window window(keychain, backend);
        window.session.restore();
        ASSERT_TRUE(spin_until([&] { return window.restoresFinished == 1; }));
        EXPECT_TRUE(window.session.signedIn());
        EXPECT_EQ(window.session.sessionToken(), keychain.item);
        EXPECT_EQ(window.session.devices().size(), 1);
        EXPECT_EQ(window.established, QStringList{keychain.item});
        EXPECT_EQ(window.log,
                  (QStringList{"auth: restoring saved session", "auth: restored session for ada@example.com"}));
        EXPECT_FALSE(window.session.busy());
    }
    {
        FakeKeychain keychain;
        keychain.item = "revoked-or-made-up";
        Window window(keychain, backend);
        window.session.restore();
        ASSERT_TRUE(spin_until([&] { return window.restoresFinished == 1; }));
        window.settle(50);
        EXPECT_FALSE(window.session.signedIn());
        EXPECT_TRUE(window.session.sessionToken().isEmpty());
        EXPECT_EQ(window.session.authMessage(), "Your saved sign-in expired. Send a new link to continue.");
        EXPECT_TRUE(keychain.item.isEmpty());
        EXPECT_EQ(window.ended, 1);
        EXPECT_TRUE(window.log.contains("auth: saved session could not be restored"));
        EXPECT_FALSE(window.session.busy());
    }
    {
        // A service that cannot be reached says nothing about the session:
        // it stays saved for the next start.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        FakeKeychain keychain;
        keychain.item = "saved-token";
        Window window(keychain, url);
        window.session.restore();
        ASSERT_TRUE(spin_until([&] { return window.restoresFinished == 1; }));
        EXPECT_FALSE(window.session.signedIn());
        EXPECT_EQ(keychain.item, "saved-token");
        EXPECT_TRUE(window.session.authMessage().isEmpty());
        EXPECT_FALSE(window.session.busy());
    }
}

TEST(AccountSession, NewestFlowWins)
{
    LocalBackend backend;
    {
        // A sign-in started while the saved session is still being restored.
        FakeKeychain keychain;
        keychain.item = QString::fromStdString(backend.sign_in("ada@example.com"));
        Window window(keychain, backend);
        window.session.restore();
        window.signIn("bo@example.com");
        ASSERT_TRUE(spin_until([&] { return window.restoresFinished == 1 && window.session.signedIn(); }));
        window.settle();
        EXPECT_EQ(window.session.user()->user.email, "bo@example.com");
        EXPECT_EQ(keychain.item, window.session.sessionToken());
        EXPECT_EQ(window.established, QStringList{window.session.sessionToken()});
    }
    {
        // Two sign-ins in a row: only the second one's answer counts.
        FakeKeychain keychain;
        Window window(keychain, backend);
        window.signIn("first@example.com");
        window.signIn("second@example.com");
        ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));
        window.settle();
        EXPECT_EQ(window.session.user()->user.email, "second@example.com");
        EXPECT_EQ(keychain.item, window.session.sessionToken());
        EXPECT_EQ(window.established.size(), 1);
    }
    {
        // Cancelled while the new token is being saved: the keychain must not
        // keep a session this window no longer has.
        FakeKeychain keychain;
        Window window(keychain, backend);
        keychain.duringSave = [&] { window.session.useDifferentEmail(); };
        window.signIn("ada@example.com");
        ASSERT_TRUE(spin_until([&] { return keychain.bridge.commandNames().contains("orvik_secure_session_clear"); }));
        window.settle();
        EXPECT_FALSE(window.session.signedIn());
        EXPECT_TRUE(keychain.item.isEmpty());
        EXPECT_TRUE(window.established.isEmpty());
    }
}

TEST(SessionTokenStore, KeepsTheTrimmedTokenAndReportsTheKeychain)
{
    FakeKeychain keychain;
    QList<std::pair<KeychainOperation, bool>> reports;
    SessionTokenStore store(&keychain.bridge, [&](KeychainOperation op, bool ok) { reports.append({op, ok}); });

    EXPECT_TRUE(QCoro::waitFor(store.save("  tok  ")));
    EXPECT_EQ(keychain.item, "tok");
    EXPECT_EQ(store.memoryToken(), "tok");
    // Saving blanks removes the stored session.
    EXPECT_TRUE(QCoro::waitFor(store.save("   ")));
    EXPECT_EQ(keychain.bridge.commandNames().last(), "orvik_secure_session_clear");

    keychain.item = " stored ";
    EXPECT_EQ(QCoro::waitFor(store.load()), "stored");
    keychain.refuseReads = true;
    keychain.item = "other";
    EXPECT_EQ(QCoro::waitFor(store.load()), "stored");  // the memory copy
    keychain.refuseWrites = true;
    EXPECT_FALSE(QCoro::waitFor(store.save("new")));
    EXPECT_EQ(store.memoryToken(), "new");
    EXPECT_EQ(reports, (QList<std::pair<KeychainOperation, bool>>{{KeychainOperation::Save, true},
                                                                  {KeychainOperation::Save, true},
                                                                  {KeychainOperation::Load, true},
                                                                  {KeychainOperation::Load, false},
                                                                  {KeychainOperation::Save, false}}));

    // A non-text answer counts as no token.
    keychain.bridge.answer("orvik_secure_session_load", QJsonValue(42));
    EXPECT_EQ(QCoro::waitFor(store.load()), "");

    // Without a native layer the token lives in memory only.
    SessionTokenStore memoryOnly(nullptr);
    EXPECT_TRUE(QCoro::waitFor(memoryOnly.save(" t ")));
    EXPECT_EQ(QCoro::waitFor(memoryOnly.load()), "t");
    QCoro::waitFor(memoryOnly.clear());
    EXPECT_EQ(QCoro::waitFor(memoryOnly.load()), "");
}

TEST(AccountSession, SignOutAlwaysSignsThisDeviceOut)
{
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable);
        LocalBackend backend;
        FakeKeychain keychain;
        Window window(keychain, backend);
        window.signIn("ada@example.com");
        ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));
        const std::string token = window.session.sessionToken().toStdString();
        if (!reachable)
            backend.stop();

        window.session.setRecording(true);
        window.session.signOut();  // refused while recording
        EXPECT_FALSE(window.session.busy());
        window.session.setRecording(false);
        window.session.signOut();
        ASSERT_TRUE(window.idle());
        EXPECT_FALSE(window.session.signedIn());
        EXPECT_TRUE(window.session.sessionToken().isEmpty());
        EXPECT_TRUE(window.session.verifiedToken().isEmpty());
        EXPECT_TRUE(window.session.devices().isEmpty());
        EXPECT_TRUE(keychain.item.isEmpty());
        EXPECT_EQ(window.ended, 1);
        if (reachable) {
            EXPECT_TRUE(window.session.authMessage().isEmpty());
            EXPECT_TRUE(window.log.contains("auth: session revoked"));
            EXPECT_EQ(backend.get("/api/auth/session", token).status, 401);
        } else {
            EXPECT_EQ(window.session.authMessage(),
                      "Orvik couldn't revoke the remote session. This device was signed out locally.");
        }
    }
}

TEST(AccountSession, DeveloperOptionsDropTheSessionWhenTheServiceChanges)
{
    if (!developerBuild())
        GTEST_SKIP() << "developer options are not built in";
    LocalBackend backend;
    FakeKeychain keychain;
    Window window(keychain, backend);
    QStringList urls;
    QObject::connect(&window.session, &AccountSession::backendUrlChanged, [&](const QString &u) { urls << u; });
    window.signIn("ada@example.com");
    ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));

    // The same service spelled differently keeps the session.
    const QString sameService = QString::fromStdString(backend.url()) + "/?x=1#y";
    window.session.setBackendUrlByHand(sameService);
    EXPECT_TRUE(window.session.signedIn());
    EXPECT_EQ(window.ended, 0);
    EXPECT_EQ(urls, QStringList{sameService});

    window.session.setSessionTokenByHand(" " + window.session.sessionToken() + " ");
    EXPECT_TRUE(window.session.signedIn());
    window.session.setSessionTokenByHand("typed-token");
    EXPECT_FALSE(window.session.user());
    EXPECT_EQ(window.session.sessionToken(), "typed-token");
    EXPECT_EQ(window.ended, 1);
    EXPECT_EQ(window.log.last(), "auth: developer session token changed");

    window.session.setBackendUrlByHand("http://127.0.0.1:1");
    EXPECT_TRUE(window.session.sessionToken().isEmpty());
    EXPECT_EQ(urls, (QStringList{sameService, "http://127.0.0.1:1"}));
    EXPECT_EQ(window.ended, 2);
    EXPECT_EQ(window.log.last(), "auth: developer backend changed; local session cleared");
    ASSERT_TRUE(spin_until([&] { return keychain.item.isEmpty(); }));
}

TEST(ServiceAddress, ComparesSchemeHostPortAndPath)
{
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787/", true},
        {"https://API.example.com/v1", "https://api.example.com:443/v1?x#y", true},
        {"http://example.com", "https://example.com", false},
        {"http://example.com:8080", "http://example.com", false},
        {"http://example.com/a", "http://example.com/b", false},
        {"ftp://example.com", "ftp://example.com", false},
        {"not a url", "not a url", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sameServiceAddress(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

// ---------------------------------------------------------------- texts

TEST(AccountTexts, UsageLabels)
{
    const auto usage = [](double quota, std::optional<double> today) {
        return std::optional<AccountUsage>(AccountUsage{"pro", quota, 0, today});
    };
    const i18n::Translator en(QStringLiteral("en"));
    EXPECT_EQ(usageCardLabel(usage(0, 60), false, en), "Unlimited");
    EXPECT_EQ(usageCardLabel(usage(1800, std::nullopt), false, en), "30 min a day");
    EXPECT_EQ(usageCardLabel(usage(1800, 90), false, en), "2 of 30 min today");  // 1.5 rounds up
    EXPECT_EQ(usageCardLabel(usage(1800, 90), true, en), "");
    EXPECT_EQ(usageCardLabel(std::nullopt, false, en), "");

    EXPECT_EQ(usageRoomText(usage(1800, 600), true, en), (UsageRoomText{"Loading usage...", std::nullopt}));
    EXPECT_EQ(usageRoomText(usage(0, 600), false, en), (UsageRoomText{"Unlimited usage", std::nullopt}));
    EXPECT_EQ(usageRoomText(usage(1800, std::nullopt), false, en), (UsageRoomText{"Up to 30 min a day", std::nullopt}));
    EXPECT_EQ(usageRoomText(usage(1800, 600), false, en), (UsageRoomText{"10 min used of 30 min today", 33}));
    EXPECT_EQ(usageRoomText(usage(1800, 4000), false, en)->barPercent, 100);
    EXPECT_FALSE(usageRoomText(std::nullopt, false, en));

    // The figures go into each language's own wording.
    EXPECT_EQ(usageCardLabel(usage(1800, 90), false, i18n::Translator(QStringLiteral("ru"))), "2 из 30 мин сегодня");
    EXPECT_EQ(usageRoomText(usage(1800, 600), false, i18n::Translator(QStringLiteral("he")))->text,
              "נוצלו 10 מתוך 30 דק׳ היום");
}

TEST(AccountTexts, InitialsAndDeviceLines)
{
    EXPECT_EQ(accountInitials("ada.l@example.com"), "AD");
    EXPECT_EQ(accountInitials("@example.com"), "?");
    EXPECT_EQ(accountInitials(""), "?");

    DeviceRecord device{"d", "PC", "linux", "2026-01-05T12:00:00Z", std::nullopt, true};
    EXPECT_EQ(deviceLine(device), "Added Jan 5, 2026 · linux · this device");
    device.current = false;
    device.revokedAt = "2026-02-01T00:00:00Z";
    device.createdAt = "yesterday";
    EXPECT_EQ(deviceLine(device), "Added date unavailable · linux · access revoked");
    AuthContext context;
    context.device.platform = "mac";
    EXPECT_EQ(currentDeviceLine(context), "mac · this device · Added date unavailable");
}

}  // namespace
