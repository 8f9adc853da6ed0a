// The readiness check against a loopback server, and the checker that keeps
// the latest answer for the current base URL.

#include "tests/src/service/fault_server.h"
#include "tests/src/service/loopback_server.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/qt_printers.h"
#include "ui/core/service/readiness_checker.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QNetworkAccessManager>

using namespace orvik::ui;
using orvik::test::LoopbackServer;

namespace {

// One English translator shared by every test here; the failure texts compared below are its
// English wording.
const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);

// A complete report that parses, with environment "staging" and the quota switched off. The tests
// read back the environment to show the report itself was parsed, not just a status.
constexpr char kReadyReport[] = R"({"ok": true, "service": "orvik-backend", "environment": "staging",
    "auth": {"device_sessions_required_for_transcribe": true, "legacy_desktop_token_enabled": false,
             "beta_invite_required": true},
    "providers": {"transcription_configured": true, "transform_configured": true},
    "persistence": {"auth": "sqlite", "history": "sqlite", "settings": "sqlite", "audio_storage": "none"},
    "privacy": {"history_retention_days": 7, "raw_audio_storage_enabled": false},
    "quota": {"enabled": false, "max_requests": 0, "window_seconds": 0, "max_tracked_owners": 0},
    "cors": {"restricted_origins": true}})";

// Each test gets its own loopback server and network manager, built in member order so that base
// can ask the already built server for its address.
class ReadinessCheckTest : public ::testing::Test {
protected:
    // The check's failure text, empty when it succeeded.
    QString failure(const QString &url)
    {
        // waitFor drives the coroutine to completion on this thread, so the scripted reply has
        // been handled before the outcome is read.
        const auto outcome = QCoro::waitFor(checkReadiness(network, url, kEnglish));
        return outcome ? QString() : outcome.error();
    }

    LoopbackServer server;
    QNetworkAccessManager network;
    // Two extra slashes end the address. The first test expects the request at "/ready", so the
    // check must strip trailing slashes before it appends the path.
    const QString base = QString::fromStdString(server.base_url()) + "//";
};

TEST_F(ReadinessCheckTest, ReadsTheReportFromReadyWithoutCredentials)
{
    server.reply_with({200, kReadyReport});
    const auto ready = QCoro::waitFor(checkReadiness(network, base, kEnglish));
    ASSERT_TRUE(ready) << ready.error().toStdString();
    EXPECT_EQ(ready->environment, QStringLiteral("staging"));
    EXPECT_EQ(server.last_request().path, "/ready");
    // No credentials reach /ready: checkReadiness is given only the network, the address and the
    // translator, so it has no token to send.
    EXPECT_FALSE(server.last_request().has_authorization);
}

TEST_F(ReadinessCheckTest, NamesTheFailureOfAnAnswerItCannotUse)
{
    // Each case pairs a scripted reply with the exact failure text. A 503 and a 404 get
    // status-based wording, a 200 whose body lacks fields gets the parser's first complaint, and a
    // non-JSON page fails as a non-object.
    const struct {
        orvik::test::ScriptedReply reply;
        const char *failure;
    } cases[] = {
        {{503, R"({"detail":"down"})"}, "The service is temporarily unavailable. Please try again later."},
        {{404, "not here", "text/plain"},
         "Backend readiness check failed (404). Please check your input and try again."},
        {{200, R"({"ok": true})"}, "service must be a non-empty string"},
        {{200, "<html>", "text/html"}, "readiness response must be an object"},
    };
    for (const auto &c : cases) {
        // The same server is scripted again for each case, so every check sees only its own reply.
        server.reply_with(c.reply);
        EXPECT_EQ(failure(base), QString::fromUtf8(c.failure)) << c.reply.body;
    }
}

TEST_F(ReadinessCheckTest, RefusesAnAddressThatIsNotHttp)
{
    // A non-http scheme is refused before anything is sent, which the empty request list below
    // confirms.
    EXPECT_FALSE(failure(QStringLiteral("ftp://x")).isEmpty());
    EXPECT_TRUE(server.requests().empty());
}

class ReadinessCheckerTest : public ::testing::Test {
protected:
    ReadinessCheckerTest()
    {
        // Records every state the checker announces, in order, so tests can wait on a count of
        // signals as well as on the current state.
        QObject::connect(&checker, &ReadinessChecker::stateChanged, [this](ReadinessState s) { seen << s; });
    }
    // Points the checker at the server and waits for its first answer.
    void readyAtTheServer()
    {
        server.reply_with({200, kReadyReport});
        checker.setBaseUrl(QString::fromStdString(server.base_url()));
        // Waits on the state, not on the signal count, so a test must read seen.size() afterwards
        // to learn how many signals the setup produced.
        ASSERT_TRUE(orvik::test::spin_until([&] { return checker.state() == ReadinessState::Ready; }));
    }

    LoopbackServer server;
    QNetworkAccessManager network;
    ReadinessChecker checker{network, kEnglish};
    QList<ReadinessState> seen;
};

TEST_F(ReadinessCheckerTest, ANewBaseUrlIsUnknownUntilItsCheckAnswers)
{
    server.reply_with({200, kReadyReport});
    checker.setBaseUrl(QString::fromStdString(server.base_url()));
    // Right after setBaseUrl the state is still Unknown: the check runs asynchronously, and no
    // earlier answer carries over to a new URL.
    EXPECT_EQ(checker.state(), ReadinessState::Unknown);
    // One URL change is expected to give two signals, the reset and the answer; the second one is
    // how the test knows the check finished.
    ASSERT_TRUE(orvik::test::spin_until([&] { return seen.size() == 2; }));
    EXPECT_EQ(checker.state(), ReadinessState::Ready);
}

TEST_F(ReadinessCheckerTest, AFailedCheckFailsTheStateWithItsText)
{
    readyAtTheServer();
    // Counting from here keeps the expectation independent of how many signals the setup emitted.
    const auto before = seen.size();
    server.reply_with({500, "{}"});
    // check() repeats the call for the current URL without changing it, so it receives the 500
    // scripted just above.
    checker.check();
    ASSERT_TRUE(orvik::test::spin_until([&] { return seen.size() == before + 1; }));
    EXPECT_EQ(checker.state(), ReadinessState::Failed);
    // A 500 gets the server-error wording, distinct from the unavailable wording used for a 503.
    EXPECT_EQ(checker.lastError(), QStringLiteral("The server encountered an error. Please try again later."));
}

TEST_F(ReadinessCheckerTest, AnAnswerForABaseUrlThatHasSinceChangedIsIgnored)
{
    // The unreachable address's failure must not overwrite the new URL's state.
    server.reply_with({200, kReadyReport});
    // The first URL points at a port nothing listens on; switching away before it answers leaves
    // that request still in flight.
    checker.setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
    checker.setBaseUrl(QString::fromStdString(server.base_url()));
    ASSERT_TRUE(orvik::test::spin_until([&] { return checker.state() == ReadinessState::Ready; }));
    // The predicate never holds, so this only pumps events for 300 ms, giving the stale failure
    // time to arrive and try to overwrite the state.
    orvik::test::spin_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(checker.state(), ReadinessState::Ready);
}

// The check's limit runs while nothing arrives: a silent service fails it,
// a report that arrives slowly but steadily passes, and a report cut short
// is never taken as one.
TEST(ReadinessCheckFaults, SlowOrBrokenServicesFailAndSteadyOnesAreRead)
{
    using orvik::test::FaultConnection;
    using namespace std::chrono_literals;
    const std::string report = kReadyReport;
    // Connection: close lets each peer end the reply by closing the socket, so the announced
    // Content-Length alone decides whether the body was whole.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    const struct {
        const char *name;
        std::function<void(FaultConnection &)> peer;
        QString failure;  // empty: the report is read
    } cases[] = {
        {"a silent service",
         [](FaultConnection &c) {
             c.read_request();
             // hold keeps the connection open without writing, so nothing arrives and only the 400
             // ms limit can end the check.
             c.hold();
         },
         QStringLiteral("Backend readiness check failed: Operation canceled")},
        {"a report that stalls halfway",
         [&](FaultConnection &c) {
             c.read_request();
             // The head announces the full length but only half the report follows before the peer
             // goes quiet, so the check cannot finish on data and must time out.
             c.write(head + "Content-Length: " + std::to_string(report.size()) + "\r\n\r\n" +
                     report.substr(0, report.size() / 2));
             c.hold();
         },
         QStringLiteral("Backend readiness check failed: Operation canceled")},
        {"a whole report cut off before its announced end",
         [&](FaultConnection &c) {
             c.read_request();
             // The whole report goes out, yet the head announces 100 bytes more; when the peer
             // closes, the body is short and is refused even though it is valid JSON.
             c.write(head + "Content-Length: " + std::to_string(report.size() + 100) + "\r\n\r\n" + report);
         },
         QStringLiteral("Backend readiness check failed: Connection closed")},
        // Six pieces 100 ms apart: the whole report takes longer than the
        // limit, but never goes that long without progress.
        {"a report that keeps arriving",
         [&](FaultConnection &c) {
             c.read_request();
             // write tells whether the head went out; only then does the slow body follow.
             if (c.write(head + "Content-Length: " + std::to_string(report.size()) + "\r\n\r\n"))
                 c.write_slowly(report, 6, 100ms);
         },
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peer and network manager for each case keep one case's held or half-closed
        // connection out of the next.
        orvik::test::FaultServer peer(c.peer);
        QNetworkAccessManager network;
        const auto outcome =
            QCoro::waitFor(checkReadiness(network, QString::fromStdString(peer.base_url()), kEnglish, 400ms));
        if (c.failure.isEmpty()) {
            ASSERT_TRUE(outcome) << outcome.error().toStdString();
            EXPECT_EQ(outcome->environment, QStringLiteral("staging"));
        } else {
            ASSERT_FALSE(outcome) << "a report that never finished was read";
            EXPECT_EQ(outcome.error(), c.failure);
        }
    }
}

}  // namespace
