// The rewrite client against the local backend, a scripted server and a
// server that never answers.

#include "backend_fixture.h"
#include "tests/src/service/fault_server.h"
#include "tests/src/service/loopback_server.h"
#include "tests/support/qt_printers.h"
#include "ui/features/rewrite/rewrite_client.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTcpServer>

using namespace orvik::ui;
using namespace std::chrono_literals;
using orvik::backend::testing::LocalBackend;
using orvik::test::LoopbackServer;

namespace {

// One English translator is shared by every run, so the error texts below are compared in English.
const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);

// Builds a fresh network manager and client per call and blocks on the coroutine with
// QCoro::waitFor. The limit defaults to the client's own default.
RewriteOutcome run(const QString &url, const QString &token, RewriteRequest request,
                   std::chrono::milliseconds limit = RewriteClient::kDefaultTimeLimit)
{
    QNetworkAccessManager network;
    RewriteClient client(network, url, kEnglish);
    client.setTimeLimit(limit);
    return QCoro::waitFor(client.transform(token, std::move(request)));
}

// The URL has a trailing slash and the token is padded with spaces, yet the rewrite succeeds, so
// the slash and the padding are both handled.
TEST(RewriteClient, RewritesThroughTheLocalBackend)
{
    LocalBackend backend;
    const QString token = QString::fromStdString(backend.sign_in("ana@example.com"));
    const QString url = QString::fromStdString(backend.url()) + "/";

    const auto polished =
        run(url, " " + token + " ", {"polish", "um so we ship friday", "", std::nullopt, std::nullopt});
    ASSERT_TRUE(polished) << polished.error().toStdString();
    EXPECT_EQ(polished->status, "success");
    EXPECT_EQ(polished->presetId, "polish");
    EXPECT_EQ(polished->targetLanguage, std::nullopt);
    ASSERT_TRUE(polished->transformedText);
    EXPECT_FALSE(polished->transformedText->contains("um"));

    // A preset the service cannot run yet is an answer, not a failure.
    const auto email = run(url, token, {"email", "see you", "English", std::nullopt, std::nullopt});
    ASSERT_TRUE(email) << email.error().toStdString();
    EXPECT_EQ(email->status, "not_implemented");
    EXPECT_EQ(email->targetLanguage, "English");
    EXPECT_EQ(email->transformedText, std::nullopt);

    // An invalid session gives the fixed log-in message.
    EXPECT_EQ(run(url, "not-a-session", {"polish", "x", "", {}, {}}).error(),
              "Session expired or invalid. Please log in again.");
}

// Each case breaks one input rule. An empty request log on the server afterwards shows that no
// case sent anything.
TEST(RewriteClient, RefusesBadInputBeforeSending)
{
    LoopbackServer server;
    const QString url = QString::fromStdString(server.base_url());
    const struct {
        QString url, token;
        RewriteRequest request;
        QString error;
    } cases[] = {
        {"  ", "t", {"polish", "x"}, "backendUrl must be a non-empty string"},
        {"ftp://host", "t", {"polish", "x"}, "backendUrl must be an absolute http or https URL"},
        {"http://u:p@host",
         "t",
         {"polish", "x"},
         "backendUrl must be an absolute http or https URL without credentials"},
        {url, "t", {"shout", "x"}, "Invalid transform preset"},
        {url, "t", {"polish", " \n"}, "Transcript text is required before transformation"},
        {url, "t", {"translate", "hola", "  "}, "Target language is required for translation"},
        {url, "  ", {"polish", "x"}, "sessionToken must be a non-empty string"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.url, c.token, c.request).error(), c.error) << c.error.toStdString();
    EXPECT_TRUE(server.requests().empty());
}

// Error statuses map to fixed messages. The 200 bodies add one more valid field per row, so each
// row reaches the next response check: object, status, preset_id, a known preset, message, then
// transformed_text.
TEST(RewriteClient, StatusesAndMalformedAnswers)
{
    LoopbackServer server;
    const QString url = QString::fromStdString(server.base_url());
    const struct {
        int status;
        const char *body;
        QString error;
    } cases[] = {
        {429, "{}", "You've reached the usage limit. Please wait a moment and try again."},
        {404, "gone", "Transformation failed (404). Please check your input and try again."},
        {200, "[]", "transform response must be an object"},
        {200, R"({"status":"done"})", "transform response status must be 'not_implemented' or 'success'"},
        {200, R"({"status":"success","preset_id":" "})", "preset_id must be a non-empty string"},
        {200, R"({"status":"success","preset_id":"shout","message":"m"})", "Invalid transform preset"},
        {200, R"({"status":"success","preset_id":"polish"})", "message must be a non-empty string"},
        {200, R"({"status":"success","preset_id":"polish","message":"m","transformed_text":""})",
         "transformed_text must be a non-empty string"},
    };
    for (const auto &c : cases) {
        server.reply_with({c.status, c.body});
        EXPECT_EQ(run(url, "t", {"polish", "x"}).error(), c.error) << c.body;
    }

    // Returned fields are trimmed. " polish " becomes "polish", the blank target language becomes
    // nullopt, " ok " becomes "ok" and " Done. " becomes "Done.".
    server.reply_with({200, R"({"status":"success","preset_id":" polish ","target_language":" ","message":" ok ",
                               "transformed_text":" Done. "})"});
    const auto trimmed = run(url, "t", {"polish", "x"});
    ASSERT_TRUE(trimmed) << trimmed.error().toStdString();
    EXPECT_EQ(*trimmed, (RewriteResult{"success", "polish", std::nullopt, "ok", QString("Done.")}));
    // The client posts to the transform path and sends the token as a Bearer authorization header.
    EXPECT_EQ(server.last_request().path, "/api/desktop/transform");
    EXPECT_EQ(server.last_request().authorization, "Bearer t");
}

TEST(RewriteClient, GivesUpWhenNoHeadersArriveInTime)
{
    QTcpServer silent;  // accepts the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    // The message names 45 seconds even though the limit here is 150 ms; its text does not follow
    // the limit that was set.
    EXPECT_EQ(run(url, "t", {"polish", "x"}, 150ms).error(),
              QStringLiteral("Transformation timed out \u2014 the backend did not respond within 45 seconds."));
}

// The limit covers the wait for the headers only: an answer whose headers
// come in time is read however slowly its body follows, and one cut short
// after its headers is never taken as the rewrite.
TEST(RewriteClient, ABodyAfterTimelyHeadersIsReadWholeOrNotAtAll)
{
    using orvik::test::FaultConnection;
    // Every case sends this same body. The shared head leaves out Content-Length, so each case
    // states its own, and Connection: close ends the response when the peer closes.
    const std::string answer = R"({"status":"success","preset_id":"polish","message":"ok","transformed_text":"Done."})";
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    const struct {
        const char *name;
        std::function<void(FaultConnection &)> peer;
        QString failure;  // empty: the rewrite arrives
    } cases[] = {
        // Four pieces 100 ms apart: the body ends well after the 150 ms limit.
        {"a body slower than the limit",
         [&](FaultConnection &c) {
             c.read_request();
             // The slow body is written only if the head was written, so a failed write does not
             // go on to stream the body.
             if (c.write(head + "Content-Length: " + std::to_string(answer.size()) + "\r\n\r\n"))
                 c.write_slowly(answer, 4, 100ms);
         },
         QString()},
        {"a whole answer cut off before its announced end",
         [&](FaultConnection &c) {
             c.read_request();
             // The announced length is 100 bytes more than is sent. When the peer closes early,
             // the client must report "Connection closed" rather than parse the partial body.
             c.write(head + "Content-Length: " + std::to_string(answer.size() + 100) + "\r\n\r\n" + answer);
         },
         QStringLiteral("Connection closed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fault server per case runs that case's peer script, so one case's connection
        // never serves another.
        orvik::test::FaultServer peer(c.peer);
        const auto outcome = run(QString::fromStdString(peer.base_url()), "t", {"polish", "x"}, 150ms);
        if (c.failure.isEmpty()) {
            ASSERT_TRUE(outcome) << outcome.error().toStdString();
            EXPECT_EQ(outcome->transformedText, QStringLiteral("Done."));
        } else {
            ASSERT_FALSE(outcome) << "a cut-off answer was taken as the rewrite";
            EXPECT_EQ(outcome.error(), c.failure);
        }
    }
}

}  // namespace
