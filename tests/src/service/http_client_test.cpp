// The HTTP client's time limits against peers that are slow in each way: a
// connection that never completes, a reply that never comes or keeps
// trickling, a reply that stalls after its headers. Each limit is set short
// here; the same peer just inside the limit still gets its answer through.

#include "src/service/http_client.h"
#include "tests/src/service/fault_server.h"
#include "tests/src/service/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace orvik;
using test::FaultConnection;
using test::FaultServer;

namespace {

// A text field and a 64 KiB file, so each request carries a sizeable body that the peers read in
// full before misbehaving.
const std::vector<native::MultipartPart> kForm = {
    {"mode", "clean", {}, {}},
    {"file", QByteArray(64 * 1024, 'a'), "microphone.wav", "audio/wav"},
};

// When creation fails it records a test failure and returns null, so callers ASSERT on the
// pointer.
std::unique_ptr<native::HttpClient> client_with(const native::HttpClientSettings &settings)
{
    auto client = native::HttpClient::create(settings);
    EXPECT_TRUE(client) << qPrintable(client.error());
    return client ? std::move(*client) : nullptr;
}

// A 200 reply's headers announcing `body`, then the body a byte at a time,
// one every `pace`.
void trickle(FaultConnection &connection, const std::string &body, std::chrono::milliseconds pace)
{
    // The body follows only once the headers are out; with as many pieces as bytes, write_slowly
    // sends one byte per `pace`.
    if (connection.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                         "Content-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n"))
        connection.write_slowly(body, body.size(), pace);
}

// 25 bytes: at 40 ms a byte it arrives whole after about one second.
const std::string kAnswer = R"({"text":"slow but whole"})";

// One peer behaviour with the client limits it meets, and the text the failure must start with.
struct LimitCase {
    const char *name;
    native::HttpClientSettings settings;
    FaultServer::Script peer;
    // Empty: the reply must come through whole.
    std::string failure;
};

std::vector<LimitCase> limit_cases()
{
    // Reads the whole request, so the upload itself completes, and then never answers.
    const auto silent = [](FaultConnection &c) {
        c.read_request();
        c.hold();
    };
    // The headers promise 100 bytes but only 4 arrive, so there is a reply whose body stalls.
    const auto headers_then_silent = [](FaultConnection &c) {
        c.read_request();
        c.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"te");
        c.hold();
    };
    // 100000 bytes at 100 ms each would take hours: data keeps moving, yet it can never finish
    // inside a 1 s total limit.
    const auto endless_trickle = [](FaultConnection &c) {
        c.read_request();
        trickle(c, std::string(100000, ' '), std::chrono::milliseconds(100));
    };
    // About one second in all, well inside a 20 s total limit, and one byte every 40 ms is always
    // above a stall limit of 1 byte in 1 s.
    const auto slow_answer = [](FaultConnection &c) {
        c.read_request();
        trickle(c, kAnswer, std::chrono::milliseconds(40));
    };
    return {
        {"a silent peer meets the total limit", {.total_timeout_s = 1}, silent, "Operation timed out after"},
        {"a reply still trickling meets the total limit",
         {.total_timeout_s = 1},
         endless_trickle,
         "Operation timed out after"},
        {"a slow whole reply inside the total limit", {.total_timeout_s = 20}, slow_answer, ""},
        {"a reply stalled after its headers meets the stall limit",
         {.total_timeout_s = 0, .low_speed_limit_bytes = 1, .low_speed_time_s = 1},
         headers_then_silent,
         "Operation too slow"},
        {"a reply that keeps moving stays inside the stall limit",
         {.total_timeout_s = 0, .low_speed_limit_bytes = 1, .low_speed_time_s = 1},
         slow_answer,
         ""},
    };
}

TEST(HttpClientLimits, UploadEndsWithTheLimitsTextOrGetsTheWholeReply)
{
    for (const LimitCase &c : limit_cases()) {
        SCOPED_TRACE(c.name);
        // A fresh peer for each case; destroying it at the end of the iteration releases any
        // connection a script is holding.
        FaultServer peer(c.peer);
        auto client = client_with(c.settings);
        ASSERT_TRUE(client);
        const auto reply = client->post_multipart(QByteArray::fromStdString(peer.base_url() + "/upload"), {}, kForm);
        if (c.failure.empty()) {
            ASSERT_TRUE(reply) << qPrintable(reply.error());
            EXPECT_EQ(reply->status, 200);
            EXPECT_FALSE(reply->body_error) << qPrintable(*reply->body_error);
            EXPECT_EQ(reply->body.toStdString(), kAnswer);
            continue;
        }
        // Without headers there is no reply; after them the body is what failed.
        const QString error = reply ? reply->body_error.value_or(QString()) : reply.error();
        EXPECT_TRUE(error.startsWith(QString::fromStdString(c.failure))) << qPrintable(error);
        if (reply)
            EXPECT_NE(reply->body.toStdString(), kAnswer);
    }
}

TEST(HttpClientLimits, StreamedDownloadEndsWithTheLimitsTextOrGetsTheWholeBody)
{
    for (const LimitCase &c : limit_cases()) {
        SCOPED_TRACE(c.name);
        FaultServer peer(c.peer);
        auto client = client_with(c.settings);
        ASSERT_TRUE(client);
        std::string body;
        const auto reply = client->get_streamed(QByteArray::fromStdString(peer.base_url() + "/file"), {},
                                                [&](const native::StreamedReply &, QByteArrayView chunk) {
                                                    // Chunks are joined in arrival order; returning true
                                                    // asks for more.
                                                    body.append(chunk.data(), static_cast<std::size_t>(chunk.size()));
                                                    return true;
                                                });
        if (c.failure.empty()) {
            ASSERT_TRUE(reply) << qPrintable(reply.error());
            EXPECT_EQ(body, kAnswer);
        } else {
            // Unlike post_multipart, a streamed download whose body fails counts as a failed call.
            ASSERT_FALSE(reply) << "a body that never finished was taken as whole";
            EXPECT_TRUE(reply.error().startsWith(QString::fromStdString(c.failure))) << qPrintable(reply.error());
        }
    }
}

TEST(HttpClientLimits, AConnectionThatNeverCompletesMeetsTheConnectLimit)
{
    // A port where connecting never completes, so only the connect limit can end the attempt.
    test::FullListener full;
    auto client = client_with({.total_timeout_s = 0, .connect_timeout_s = 1});
    ASSERT_TRUE(client);
    const auto reply =
        client->post_multipart(QByteArray("http://127.0.0.1:") + QByteArray::number(full.port()), {}, kForm);
    ASSERT_FALSE(reply) << "status " << reply->status;
    // The error names the host and port and ends with the timeout text; the elapsed time between
    // them varies, so only both ends are checked.
    EXPECT_TRUE(
        reply.error().startsWith(QStringLiteral("Failed to connect to 127.0.0.1 port %1 after ").arg(full.port())))
        << qPrintable(reply.error());
    EXPECT_TRUE(reply.error().endsWith(QLatin1StringView("Timeout was reached"))) << qPrintable(reply.error());

    // The same short limit is no obstacle to a peer that accepts.
    test::LoopbackServer server;
    // The same client, with its one-second connect limit, reaches a server that accepts.
    const auto answered =
        client->post_multipart(QByteArray::fromStdString(server.base_url() + "/api/desktop/transcribe"), {}, kForm);
    ASSERT_TRUE(answered) << qPrintable(answered.error());
    EXPECT_EQ(answered->status, 200);
}

}  // namespace
