// The account session's flows: sign-in, confirmation, restore and sign-out
// against a real local backend (or a recording server where the service
// must misbehave) with a scriptable keychain.

#include "tests/backend/backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/ui/core/account/recording_server.h"
#include "tests/ui/support/fake_keychain.h"
#include "tests/ui/support/manual_timers.h"
#include "ui/core/account/account_session.h"
#include "ui/core/account/account_usage.h"
#include "ui/core/base/build_config.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include <QNetworkAccessManager>

using namespace orvik::ui;
using orvik::backend::BackendOptions;
using orvik::backend::testing::LocalBackend;
using orvik::test::FakeKeychain;
using orvik::test::ManualTimers;
using orvik::test::RecordingServer;
using orvik::test::spin_until;

namespace {

// The text shown when the session refuses input before any request is sent.
const QString kAuthFailed = QStringLiteral("Authentication failed. Please try again.");

// One main window's account state over a keychain and a backend.
struct Window {
    // Members are built in declaration order, so network and timers must come before session,
    // whose constructor takes both.
    QNetworkAccessManager network;
    // Timers run only when a test calls timers.advance, so each confirmation poll happens exactly
    // when the test chooses.
    ManualTimers timers;
    AccountSession session;
    // log keeps each logged line in order. established keeps each token announced by
    // sessionEstablished, and ended counts sessionEnded.
    QStringList log;
    QStringList established;
    int ended = 0;
    int restoresFinished = 0;
    // The breadcrumb of each keychain failure the session reports.
    QStringList keychainFailures;

    Window(FakeKeychain &keychain, const QString &url)
        : session(network, &keychain.bridge, url, AccountSessionOptions{.timers = timers.factory()})
    {
        // Connected in the constructor, before any call, so no signal is missed.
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
    // Signs in and waits until the account is loaded.
    bool signInAndWait(const QString &email)
    {
        signIn(email);
        // Waits for both conditions, so the caller sees the account only after the loading that
        // follows sign-in has ended.
        return spin_until([this] { return session.signedIn() && !session.busy(); });
    }
    bool restoreAndWait()
    {
        session.restore();
        // A window restores once here, so the count is exactly 1.
        return spin_until([this] { return restoresFinished == 1; });
    }
    // Lets queued replies and requests run for a while.
    static void settle(int ms = 200)
    {
        // The condition is never true, so spin_until runs the event loop for the whole ms and lets
        // late replies and requests arrive.
        spin_until([] { return false; }, std::chrono::milliseconds(ms));
    }
    bool idle()
    {
        return spin_until([this] { return !session.busy(); });
    }
};

std::string confirmationLink(LocalBackend &backend)
{
    // Scans the backend's log and keeps the last line's text from the confirm path onward: a path
    // and query that backend.get can request. The result is empty if no line has the path.
    std::string link;
    for (const auto &line : backend.log_lines()) {
        if (const auto at = line.find("/api/auth/devices/confirm?code="); at != std::string::npos)
            link = line.substr(at);
    }
    return link;
}

// A base URL where nothing listens.
QString unreachableUrl()
{
    // Binds a free local port, reads it and closes the server, so nothing listens there
    // afterwards. The result is empty if binding fails, and the caller checks for that.
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        return {};
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    return url;
}

// A signed-out window over a fresh local backend.
class AccountSessionTest : public ::testing::Test {
protected:
    AccountSessionTest() = default;
    // Lets subclasses start the backend with other options.
    explicit AccountSessionTest(BackendOptions options) : backend(options) {}

    void expectNoSignInReachedTheBackend()
    {
        // No backend log line says "signed in", which shows the refusal happened before the
        // service was asked.
        for (const auto &line : backend.log_lines())
            EXPECT_EQ(line.find("signed in"), std::string::npos) << line;
    }

    // The backend must come before window, whose initialiser reads backend.url().
    LocalBackend backend;
    FakeKeychain keychain;
    Window window{keychain, backend};
};

// The same, with a backend that asks for the link in the e-mail first.
class AccountConfirmationTest : public AccountSessionTest {
protected:
    // The backend asks for the e-mailed link before it signs a device in.
    AccountConfirmationTest() : AccountSessionTest({.confirm_by_email = true}) {}

    // Signs in as bo@example.com and waits for the confirmation request.
    void awaitConfirmation()
    {
        window.signIn("bo@example.com");
        ASSERT_TRUE(window.idle());
        // The session now waits with a pending token instead of signing in.
        ASSERT_TRUE(window.session.pendingConfirmation());
    }
};

// A window waiting for its confirmation at a recording server, so that the
// service can fail on purpose.
class ConfirmationPollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Any sign-in gets a confirmation request with pending token "p". Later tests change what
        // the server answers.
        server.answer(200, R"({"status":"verification_required","email":"bo@example.com","session_token":"p"})");
        window.signIn("bo@example.com");
        ASSERT_TRUE(window.idle());
        ASSERT_TRUE(window.session.pendingConfirmation());
    }

    // One answer serves /api/me, the session check and the device list.
    void confirmAtTheService()
    {
        server.answer(200, R"({"user":{"id":"u","email":"bo@example.com"},
            "device":{"id":"d","name":"PC","platform":"linux"},"session":{"id":"s"},"devices":[]})");
    }

    RecordingServer server;
    FakeKeychain keychain;
    // Declared after server, because it is built from server.url().
    Window window{keychain, server.url()};
};

// ---------------------------------------------------------------- signing in

TEST_F(AccountSessionTest, SignInKeepsTheTokenInTheKeychainAndLoadsTheAccount)
{
    // The padded device name must show up trimmed in the device list.
    window.session.setDeviceName(" Work PC ");
    window.session.setInviteCode("code-1");
    window.signIn("  Ada@Example.COM ");
    // busy is true at once, before the event loop has run the request.
    EXPECT_TRUE(window.session.busy());
    ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));

    const QString token = window.session.sessionToken();
    EXPECT_EQ(keychain.item, token);
    EXPECT_EQ(window.session.verifiedToken(), token);
    EXPECT_EQ(window.session.user()->user.email, "ada@example.com");
    // The invite code is cleared once it has been used.
    EXPECT_TRUE(window.session.inviteCode().isEmpty());
    EXPECT_TRUE(window.session.authMessage().isEmpty());
    ASSERT_EQ(window.session.devices().size(), 1);
    EXPECT_EQ(window.session.devices()[0].name, "Work PC");
    EXPECT_TRUE(window.session.devices()[0].current);
    // The session is announced exactly once, with the saved token.
    EXPECT_EQ(window.established, QStringList{token});
    EXPECT_EQ(window.log, (QStringList{"auth: registering device", "auth: signed in as ada@example.com"}));
    EXPECT_FALSE(window.session.keychainSaveFailed());
}

TEST_F(AccountSessionTest, SignInLoadsTheAccountsUsage)
{
    ASSERT_TRUE(window.signInAndWait("ada@example.com"));
    ASSERT_TRUE(spin_until([&] { return !window.session.usageLoading(); }));
    // The usage this account has on the local backend gives the card label "Unlimited".
    EXPECT_EQ(usageCardLabel(window.session.usage(), false, i18n::Translator(QStringLiteral("en"))), "Unlimited");
}

TEST_F(AccountSessionTest, AnInvalidEmailIsRefusedBeforeAnyRequest)
{
    for (const char *email : {"ada", "@example.com", "ada@", " "}) {
        window.signIn(email);
        // Each refusal ends at once, and the same window can try again.
        ASSERT_TRUE(window.idle());
        EXPECT_EQ(window.session.authMessage(), kAuthFailed) << email;
        EXPECT_FALSE(window.session.signedIn()) << email;
    }
    expectNoSignInReachedTheBackend();
}

TEST_F(AccountSessionTest, ABlankDeviceNameIsRefusedBeforeAnyRequest)
{
    window.session.setDeviceName("  ");
    window.signIn("ada@example.com");
    ASSERT_TRUE(window.idle());
    EXPECT_EQ(window.session.authMessage(), kAuthFailed);
    EXPECT_FALSE(window.session.signedIn());
    // The refusal is logged with the same text the user sees.
    EXPECT_TRUE(window.log.contains("auth: login failed: Authentication failed. Please try again."));
    expectNoSignInReachedTheBackend();
}

TEST(AccountSession, ASignInTheServiceRefusesShowsTheTextForItsStatus)
{
    RecordingServer server;
    FakeKeychain keychain;
    Window window(keychain, server.url());
    // 401 and 403 share a text, and a status without its own text, such as 404, gets the general
    // one. The same window signs in again for every status, so one failure must not block the next
    // attempt.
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
        window.signIn("ada@example.com");
        ASSERT_TRUE(window.idle());
        EXPECT_EQ(window.session.authMessage(), text) << status;
        EXPECT_FALSE(window.session.signedIn()) << status;
    }
}

// ---------------------------------------------------------------- confirming the device

TEST_F(AccountConfirmationTest, AConfirmationRequestWaitsWithoutSigningIn)
{
    awaitConfirmation();
    EXPECT_EQ(window.session.pendingConfirmation()->email, "bo@example.com");
    EXPECT_FALSE(window.session.pendingConfirmation()->sessionToken.isEmpty());
    // The message names the address the link was sent to.
    EXPECT_EQ(window.session.authMessage(), "Check bo@example.com for the link that confirms this PC.");
    EXPECT_FALSE(window.session.signedIn());
    // The pending token is not saved to the keychain before confirmation.
    EXPECT_TRUE(keychain.item.isEmpty());
}

TEST_F(AccountConfirmationTest, CheckingOrPollingBeforeTheLinkIsOpenedKeepsWaiting)
{
    awaitConfirmation();
    // checkAgain checks at once, outside the polling timer, and logs that it is still waiting.
    window.session.checkAgain();
    ASSERT_TRUE(spin_until([&] { return window.log.last().startsWith("auth: still waiting"); }));
    EXPECT_EQ(window.log.last(), "auth: still waiting for confirmation for bo@example.com");
    // One full interval fires a poll, and the device is still unconfirmed.
    window.timers.advance(3500);
    window.settle();
    EXPECT_TRUE(window.session.pendingConfirmation());
    EXPECT_FALSE(window.session.signedIn());
}

TEST_F(AccountConfirmationTest, TheFirstPollAFullIntervalAfterTheLinkIsOpenedSignsIn)
{
    awaitConfirmation();
    const QString pendingToken = window.session.pendingConfirmation()->sessionToken;
    // Opens the e-mailed link at the backend, which confirms the device.
    ASSERT_EQ(backend.get(confirmationLink(backend)).status, 200);
    // At 3499 ms nothing has fired. The single millisecond after that brings the poll at exactly
    // 3500 ms.
    window.timers.advance(3499);
    window.settle();
    EXPECT_FALSE(window.session.signedIn());
    window.timers.advance(1);
    ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));
    EXPECT_FALSE(window.session.pendingConfirmation());
    // The pending token becomes the session token, and no new token is issued.
    EXPECT_EQ(window.session.sessionToken(), pendingToken);
    EXPECT_EQ(keychain.item, pendingToken);
    EXPECT_EQ(window.session.devices().size(), 1);
    EXPECT_EQ(window.established, QStringList{pendingToken});
    EXPECT_TRUE(window.log.contains("auth: device confirmed for bo@example.com"));
    // The poll timer stops once the device is signed in.
    EXPECT_EQ(window.timers.running(), 0);
}

TEST_F(AccountConfirmationTest, UsingADifferentEmailStopsWaiting)
{
    awaitConfirmation();
    // Cancelling stops the poll timer at once and leaves nothing pending.
    window.session.useDifferentEmail();
    EXPECT_FALSE(window.session.pendingConfirmation());
    EXPECT_EQ(window.timers.running(), 0);
    EXPECT_EQ(window.log.last(), "auth: pending device confirmation cancelled");

    // Opening the link after cancelling, then letting ten seconds pass, must not sign in, because
    // no poll is left to notice.
    ASSERT_EQ(backend.get(confirmationLink(backend)).status, 200);
    window.timers.advance(10'000);
    window.settle();
    EXPECT_FALSE(window.session.signedIn());
    EXPECT_TRUE(keychain.item.isEmpty());
}

TEST_F(ConfirmationPollTest, KeepsPollingWhileTheServiceFails)
{
    // The service is down: every 3.5 s one more check, and still waiting.
    server.answer(503, "{}");
    for (size_t polls = 1; polls <= 3; ++polls) {
        // Counts requests so that each interval must bring exactly one more check.
        const size_t before = server.count();
        window.timers.advance(3500);
        ASSERT_TRUE(spin_until([&] { return server.count() == before + 1; }));
        // The next check is set up once this one's answer is read.
        ASSERT_TRUE(spin_until([&] { return window.timers.running() == 1; }));
        // Polls ask /api/me with the pending token.
        EXPECT_EQ(server.last().path, "/api/me");
        EXPECT_EQ(server.last().authorization, "Bearer p");
        EXPECT_TRUE(window.session.pendingConfirmation());
    }
    // A failing service never counts as a confirmation.
    EXPECT_FALSE(window.log.contains("auth: confirming device"));
}

TEST_F(ConfirmationPollTest, SignsInOnceTheServiceIsBackAndTheLinkWasOpened)
{
    server.answer(503, "{}");
    const size_t before = server.count();
    window.timers.advance(3500);
    ASSERT_TRUE(spin_until([&] { return server.count() == before + 1; }));
    ASSERT_TRUE(spin_until([&] { return window.timers.running() == 1; }));
    ASSERT_TRUE(window.session.pendingConfirmation());

    // From now on /api/me answers as a confirmed account, so the next poll signs in.
    confirmAtTheService();
    window.timers.advance(3500);
    ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));
    // The pending token "p" becomes the session token and is saved.
    EXPECT_EQ(window.session.sessionToken(), "p");
    EXPECT_EQ(keychain.item, "p");
}

// ---------------------------------------------------------------- the keychain

TEST_F(AccountSessionTest, ARefusingKeychainDoesNotBlockSignIn)
{
    // The keychain refuses writes. Sign-in must still complete, with only a warning.
    keychain.refuseWrites = true;
    ASSERT_TRUE(window.signInAndWait("ada@example.com"));
    EXPECT_TRUE(window.session.keychainSaveFailed());
    // The failure is reported once, under the save breadcrumb.
    EXPECT_EQ(window.keychainFailures, QStringList{"keychain_session_save_failed"});
}

TEST_F(AccountSessionTest, TryingTheSaveAgainOnceTheKeychainWorksClearsTheWarning)
{
    keychain.refuseWrites = true;
    ASSERT_TRUE(window.signInAndWait("ada@example.com"));
    ASSERT_TRUE(window.session.keychainSaveFailed());

    keychain.refuseWrites = false;
    // Tries the save again with the current token, and the warning clears when it succeeds.
    window.session.retryKeychainSave();
    ASSERT_TRUE(spin_until([&] { return !window.session.keychainSaveFailed(); }));
    EXPECT_EQ(keychain.item, window.session.sessionToken());
}

TEST_F(AccountSessionTest, ASignInTheKeychainRefusedIsLostOnRestart)
{
    keychain.refuseWrites = true;
    ASSERT_TRUE(window.signInAndWait("ada@example.com"));

    // A second window over the same keychain and backend stands in for the next start. Nothing was
    // saved, so restore finds nothing: no message and nothing logged.
    Window restarted(keychain, backend);
    ASSERT_TRUE(restarted.restoreAndWait());
    EXPECT_FALSE(restarted.session.signedIn());
    EXPECT_TRUE(restarted.session.authMessage().isEmpty());
    EXPECT_TRUE(restarted.log.isEmpty());
}

TEST_F(AccountSessionTest, AnUnreadableKeychainIsReportedAtStartUpAndKeepsItsItem)
{
    // backend.sign_in makes a session directly at the backend and returns its token, which plays
    // the part of a token saved by an earlier run.
    keychain.item = QString::fromStdString(backend.sign_in("ada@example.com"));
    // The keychain refuses reads, so the restore cannot see the item.
    keychain.refuseReads = true;
    ASSERT_TRUE(window.restoreAndWait());
    EXPECT_TRUE(window.session.keychainLoadFailed());
    EXPECT_EQ(window.keychainFailures, QStringList{"keychain_session_load_failed"});
    EXPECT_FALSE(window.session.signedIn());
    EXPECT_FALSE(keychain.item.isEmpty());  // nothing was thrown away
}

TEST_F(AccountSessionTest, AKeychainThatComesUpLaterBringsTheSavedSessionBack)
{
    // At login the keyring daemon may start after Orvik.
    keychain.item = QString::fromStdString(backend.sign_in("ada@example.com"));
    // The keychain is unreadable at start-up, so restore ends without signing in.
    keychain.refuseReads = true;
    ASSERT_TRUE(window.restoreAndWait());
    ASSERT_FALSE(window.session.signedIn());

    keychain.refuseReads = false;
    // The bridge event that tells the session the keychain is available. The session then reads
    // the saved token again and restores with it.
    keychain.bridge.send(QStringLiteral("orvik:keychain-available"), QJsonValue::Null);
    ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));
    EXPECT_EQ(window.session.sessionToken(), keychain.item);
    EXPECT_FALSE(window.session.keychainLoadFailed());

    // Once signed in, the keychain coming and going changes nothing.
    keychain.bridge.send(QStringLiteral("orvik:keychain-available"), QJsonValue::Null);
    // The event did not start another restore.
    EXPECT_FALSE(window.session.busy());
}

// ---------------------------------------------------------------- restoring at start-up

TEST_F(AccountSessionTest, RestoreKeepsAValidSession)
{
    keychain.item = QString::fromStdString(backend.sign_in("ada@example.com"));
    ASSERT_TRUE(window.restoreAndWait());
    EXPECT_TRUE(window.session.signedIn());
    EXPECT_EQ(window.session.sessionToken(), keychain.item);
    EXPECT_EQ(window.session.devices().size(), 1);
    EXPECT_EQ(window.established, QStringList{keychain.item});
    // Exactly these two lines are logged, so a restore logs no sign-in.
    EXPECT_EQ(window.log, (QStringList{"auth: restoring saved session", "auth: restored session for ada@example.com"}));
    EXPECT_FALSE(window.session.busy());
}

TEST_F(AccountSessionTest, RestoreDropsASessionTheServiceRefuses)
{
    // A token the backend does not know.
    keychain.item = "revoked-or-made-up";
    ASSERT_TRUE(window.restoreAndWait());
    // Gives the keychain clear that follows the refusal time to finish.
    window.settle(50);
    EXPECT_FALSE(window.session.signedIn());
    EXPECT_TRUE(window.session.sessionToken().isEmpty());
    EXPECT_EQ(window.session.authMessage(), "Your saved sign-in expired. Send a new link to continue.");
    // A token the service refuses is removed from the keychain and ends the session once, with a
    // message asking for a new link.
    EXPECT_TRUE(keychain.item.isEmpty());
    EXPECT_EQ(window.ended, 1);
    EXPECT_TRUE(window.log.contains("auth: saved session could not be restored"));
    EXPECT_FALSE(window.session.busy());
}

TEST(AccountSession, RestoreKeepsTheSavedSessionWhileTheServiceCannotBeReached)
{
    // An unreachable service says nothing about the session: it stays saved
    // for the next start.
    const QString url = unreachableUrl();
    // A URL is needed, because an empty one would test nothing.
    ASSERT_FALSE(url.isEmpty());
    FakeKeychain keychain;
    keychain.item = "saved-token";
    Window window(keychain, url);
    ASSERT_TRUE(window.restoreAndWait());
    EXPECT_FALSE(window.session.signedIn());
    // The token stays in the keychain, and no message is shown.
    EXPECT_EQ(keychain.item, "saved-token");
    EXPECT_TRUE(window.session.authMessage().isEmpty());
    EXPECT_FALSE(window.session.busy());
}

// ---------------------------------------------------------------- overlapping flows: the newest wins

TEST_F(AccountSessionTest, ASignInStartedWhileTheSavedSessionIsRestoredWins)
{
    keychain.item = QString::fromStdString(backend.sign_in("ada@example.com"));
    // Restore is started and sign-in begins without waiting for it.
    window.session.restore();
    window.signIn("bo@example.com");
    // The restore still reports that it finished, but the sign-in decides the account.
    ASSERT_TRUE(spin_until([&] { return window.restoresFinished == 1 && window.session.signedIn(); }));
    // Lets any late restore reply arrive, to show it changes nothing.
    window.settle();
    EXPECT_EQ(window.session.user()->user.email, "bo@example.com");
    EXPECT_EQ(keychain.item, window.session.sessionToken());
    // Only bo's session is announced, so the restored one never is.
    EXPECT_EQ(window.established, QStringList{window.session.sessionToken()});
}

TEST_F(AccountSessionTest, OfTwoSignInsInARowOnlyTheSecondsAnswerCounts)
{
    window.signIn("first@example.com");
    // The second sign-in starts before the first one's answer.
    window.signIn("second@example.com");
    ASSERT_TRUE(spin_until([&] { return window.session.signedIn() && !window.session.busy(); }));
    window.settle();
    EXPECT_EQ(window.session.user()->user.email, "second@example.com");
    EXPECT_EQ(keychain.item, window.session.sessionToken());
    // Only one session is announced, and it belongs to the second e-mail.
    EXPECT_EQ(window.established.size(), 1);
}

TEST_F(AccountSessionTest, CancellingWhileTheNewTokenIsSavedLeavesNoSessionInTheKeychain)
{
    // The keychain must not keep a session this window no longer has.
    keychain.duringSave = [&] { window.session.useDifferentEmail(); };
    window.signIn("ada@example.com");
    // Cancelling during the save leads the session to send a keychain clear over the bridge.
    ASSERT_TRUE(spin_until([&] { return keychain.bridge.commandNames().contains("orvik_secure_session_clear"); }));
    window.settle();
    EXPECT_FALSE(window.session.signedIn());
    EXPECT_TRUE(keychain.item.isEmpty());
    // The cancelled sign-in is never announced.
    EXPECT_TRUE(window.established.isEmpty());
}

// ---------------------------------------------------------------- signing out

class SignOutTest : public AccountSessionTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.signInAndWait("ada@example.com"));
        // Kept as a std::string so the test can later ask the backend whether the token still
        // works.
        token = window.session.sessionToken().toStdString();
    }
    void signOutAndWait()
    {
        window.session.signOut();
        ASSERT_TRUE(window.idle());
    }
    void expectSignedOutHere()
    {
        EXPECT_FALSE(window.session.signedIn());
        EXPECT_TRUE(window.session.sessionToken().isEmpty());
        EXPECT_TRUE(window.session.verifiedToken().isEmpty());
        EXPECT_TRUE(window.session.devices().isEmpty());
        EXPECT_TRUE(keychain.item.isEmpty());
        // Signing out ends the session exactly once.
        EXPECT_EQ(window.ended, 1);
    }

    std::string token;
};

TEST_F(SignOutTest, IsRefusedWhileRecordingAndGoesAheadOnceItEnded)
{
    // While recording, signOut does nothing: no request, no busy state, and the token stays saved.
    window.session.setRecording(true);
    window.session.signOut();
    EXPECT_FALSE(window.session.busy());
    EXPECT_TRUE(window.session.signedIn());
    EXPECT_EQ(keychain.item, window.session.sessionToken());
    EXPECT_EQ(window.ended, 0);

    // Once recording has stopped, the same call signs out.
    window.session.setRecording(false);
    signOutAndWait();
    expectSignedOutHere();
}

TEST_F(SignOutTest, RevokesTheSessionAtTheServiceAndSignsThisDeviceOut)
{
    signOutAndWait();
    expectSignedOutHere();
    EXPECT_TRUE(window.session.authMessage().isEmpty());
    EXPECT_TRUE(window.log.contains("auth: session revoked"));
    // The backend now refuses the old token, so it was revoked there and not just forgotten here.
    EXPECT_EQ(backend.get("/api/auth/session", token).status, 401);
}

TEST_F(SignOutTest, WithoutTheServiceSignsThisDeviceOutAndSaysSo)
{
    // With the backend stopped, revoking fails, but the local sign-out still happens.
    backend.stop();
    signOutAndWait();
    expectSignedOutHere();
    EXPECT_EQ(window.session.authMessage(),
              "Orvik couldn't revoke the remote session. This device was signed out locally.");
}

TEST_F(SignOutTest, AKeychainThatKeepsTheSessionIsReportedLikeAFailedSave)
{
    // The keychain refuses to clear, so the old token stays stored after sign-out.
    keychain.refuseClears = true;
    signOutAndWait();
    EXPECT_FALSE(window.session.signedIn());
    EXPECT_TRUE(window.session.sessionToken().isEmpty());
    EXPECT_EQ(keychain.item.toStdString(), token) << "the fake keychain refused";
    // A refused clear raises the same warning and breadcrumb as a refused save.
    EXPECT_TRUE(window.session.keychainSaveFailed());
    EXPECT_EQ(window.keychainFailures, QStringList{"keychain_session_save_failed"});
    EXPECT_TRUE(window.log.contains("auth: the keychain kept the session after sign-out"));

    keychain.refuseClears = false;
    // Trying again now repeats the clear that failed.
    window.session.retryKeychainSave();
    EXPECT_TRUE(spin_until([&] { return !window.session.keychainSaveFailed(); }));
    EXPECT_TRUE(keychain.item.isEmpty()) << "trying again clears it for good";
}

// ---------------------------------------------------------------- developer options

class DeveloperOptionsTest : public AccountSessionTest {
protected:
    void SetUp() override
    {
        // Skipped unless the build has developer options.
        if (!developerBuild())
            GTEST_SKIP() << "developer options are not built in";
        // Connected before sign-in so that every URL change is recorded.
        QObject::connect(&window.session, &AccountSession::backendUrlChanged, [this](const QString &u) { urls << u; });
        ASSERT_TRUE(window.signInAndWait("ada@example.com"));
    }

    QStringList urls;
};

TEST_F(DeveloperOptionsTest, TheSameServiceSpelledDifferentlyKeepsTheSession)
{
    // The same URL with a trailing slash, a query and a fragment keeps the session, and the signal
    // still carries the text exactly as typed.
    const QString sameService = QString::fromStdString(backend.url()) + "/?x=1#y";
    window.session.setBackendUrlByHand(sameService);
    EXPECT_TRUE(window.session.signedIn());
    EXPECT_EQ(window.ended, 0);
    EXPECT_EQ(urls, QStringList{sameService});
}

TEST_F(DeveloperOptionsTest, ATypedTokenOtherThanTheSessionsEndsTheSession)
{
    // The session's own token with spaces around it is the same token once trimmed, so nothing
    // ends.
    window.session.setSessionTokenByHand(" " + window.session.sessionToken() + " ");
    EXPECT_TRUE(window.session.signedIn());
    EXPECT_EQ(window.ended, 0);
    // A different token drops the user, keeps the typed text as the token, and ends the session.
    window.session.setSessionTokenByHand("typed-token");
    EXPECT_FALSE(window.session.user());
    EXPECT_EQ(window.session.sessionToken(), "typed-token");
    EXPECT_EQ(window.ended, 1);
    EXPECT_EQ(window.log.last(), "auth: developer session token changed");
}

TEST_F(DeveloperOptionsTest, AnotherServiceClearsTheLocalSession)
{
    // Any other service clears the token at once and ends the session.
    window.session.setBackendUrlByHand("http://127.0.0.1:1");
    EXPECT_TRUE(window.session.sessionToken().isEmpty());
    EXPECT_EQ(urls, QStringList{"http://127.0.0.1:1"});
    EXPECT_EQ(window.ended, 1);
    EXPECT_EQ(window.log.last(), "auth: developer backend changed; local session cleared");
    // The keychain clear finishes later, so the test waits for it.
    ASSERT_TRUE(spin_until([&] { return keychain.item.isEmpty(); }));
}

TEST_F(DeveloperOptionsTest, AnotherServiceAfterATypedTokenClearsItToo)
{
    // The typed token ends the session once and the backend change ends it again, so ended reaches
    // 2.
    window.session.setSessionTokenByHand("typed-token");
    window.session.setBackendUrlByHand("http://127.0.0.1:1");
    EXPECT_TRUE(window.session.sessionToken().isEmpty());
    EXPECT_EQ(window.ended, 2);
    EXPECT_EQ(window.log.last(), "auth: developer backend changed; local session cleared");
    ASSERT_TRUE(spin_until([&] { return keychain.item.isEmpty(); }));
}

}  // namespace
