// The rewrite client against the local backend, a scripted server and a
// server that never answers.

#include "backend_fixture.h"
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

const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);

RewriteOutcome run(const QString &url, const QString &token, RewriteRequest request,
                   std::chrono::milliseconds limit = RewriteClient::kDefaultTimeLimit)
{
    QNetworkAccessManager network;
    RewriteClient client(network, url, kEnglish);
    client.setTimeLimit(limit);
    return QCoro::waitFor(client.transform(token, std::move(request)));
}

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

    EXPECT_EQ(run(url, "not-a-session", {"polish", "x", "", {}, {}}).error(),
              "Session expired or invalid. Please log in again.");
}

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

    server.reply_with({200, R"({"status":"success","preset_id":" polish ","target_language":" ","message":" ok ",
                               "transformed_text":" Done. "})"});
    const auto trimmed = run(url, "t", {"polish", "x"});
    ASSERT_TRUE(trimmed) << trimmed.error().toStdString();
    EXPECT_EQ(*trimmed, (RewriteResult{"success", "polish", std::nullopt, "ok", QString("Done.")}));
    EXPECT_EQ(server.last_request().path, "/api/desktop/transform");
    EXPECT_EQ(server.last_request().authorization, "Bearer t");
}

TEST(RewriteClient, GivesUpWhenNoHeadersArriveInTime)
{
    QTcpServer silent;  // accepts the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    EXPECT_EQ(run(url, "t", {"polish", "x"}, 150ms).error(),
              QStringLiteral("Transformation timed out \u2014 the backend did not respond within 45 seconds."));
}

}  // namespace
