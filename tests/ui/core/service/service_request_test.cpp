// One JSON call to the service against a raw loopback peer: an answer is
// only ever what arrived whole.

#include "tests/src/service/fault_server.h"
#include "tests/support/qt_printers.h"
#include "ui/core/service/service_request.h"
#include "ui/core/service/whole_reply.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using orvik::test::FaultConnection;
using orvik::ui::sendServiceRequest;
using orvik::ui::ServiceRequest;

// The JSON body the peer sends back; the test compares it byte for byte.
constexpr char kBody[] = R"({"email":"ana@example.com","plan":"free"})";

// Builds a status line and headers with a chosen Content-Length, which may differ from the number
// of bytes actually written after it.
std::string head(const char *status, std::size_t announced)
{
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\nConnection: close\r\n" +
           "Content-Length: " + std::to_string(announced) + "\r\n\r\n";
}

TEST(ServiceRequest, ABodyCutOffAfterItsHeadersIsNoAnswer)
{
    const std::string body = kBody;
    const struct {
        const char *name;
        std::function<void(FaultConnection &)> peer;
        QString failure;  // empty: the answer is read
    } cases[] = {
        {"a whole body",
         [&](FaultConnection &c) {
             c.read_request();
             c.write(head("200 OK", body.size()) + body);
         },
         {}},
        {"a whole object cut off before its announced end",
         [&](FaultConnection &c) {
             c.read_request();
             // Announces 100 bytes more than it writes; after the peer closes, the body is short
             // of its length.
             c.write(head("200 OK", body.size() + 100) + body);
         },
         QStringLiteral("Usage failed: Connection closed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        orvik::test::FaultServer peer(c.peer);
        QNetworkAccessManager network;
        const auto reply = QCoro::waitFor(sendServiceRequest(
            network, ServiceRequest{"GET", QUrl(QString::fromStdString(peer.base_url() + "/api/me")), {}, {}},
            QStringLiteral("Usage")));
        if (!c.failure.isEmpty()) {
            ASSERT_FALSE(reply);
            EXPECT_EQ(reply.error(), c.failure);
        } else {
            ASSERT_TRUE(reply) << qPrintable(reply.error());
            EXPECT_EQ(reply->status, 200);
            EXPECT_EQ(reply->body, QByteArray(kBody));
        }
    }
}

// A finished reply as the transfer left it, without a peer: Qt itself can
// leave one short of its announced length with no error, now and then.
class FinishedReply : public QNetworkReply {
public:
    // Builds a reply already finished, with no socket: the operation, the headers, an optional
    // error, then the finished flag.
    FinishedReply(QNetworkReply::NetworkError error, QList<std::pair<QByteArray, QByteArray>> headers)
    {
        setOperation(QNetworkAccessManager::GetOperation);
        for (const auto &[name, value] : headers)
            setRawHeader(name, value);
        // This error string is what replyCutOff is expected to return for a failed transfer.
        if (error != NoError)
            setError(error, QStringLiteral("Connection timed out"));
        setFinished(true);
    }
    void abort() override {}

protected:
    // Nothing is ever read from this reply; the tests give replyCutOff the received byte count
    // separately.
    qint64 readData(char *, qint64) override { return -1; }
};

TEST(WholeReply, HoldsTheBodyAgainstItsAnnouncedLength)
{
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    const struct {
        const char *name;
        QNetworkReply::NetworkError error;
        Headers headers;
        qsizetype received;
        std::optional<QString> cutOff;
    } cases[] = {
        {"as long as announced", QNetworkReply::NoError, {{"Content-Length", "40"}}, 40, std::nullopt},
        {"shorter than announced",
         QNetworkReply::NoError,
         {{"Content-Length", "140"}},
         40,
         QStringLiteral("Connection closed")},
        {"nothing announced", QNetworkReply::NoError, {}, 40, std::nullopt},
        {"announced before decoding",
         QNetworkReply::NoError,
         {{"Content-Length", "12"}, {"Content-Encoding", "gzip"}},
         40,
         std::nullopt},
        {"the transfer failed",
         QNetworkReply::TimeoutError,
         {{"Content-Length", "40"}},
         40,
         QStringLiteral("Connection timed out")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FinishedReply reply(c.error, c.headers);
        // A body as long as announced, or with no length announced, counts as whole. A gzip body
        // is not held to Content-Length, since 12 counts encoded bytes and 40 decoded ones. A
        // transfer error is reported with the reply's own text even when the length matches.
        EXPECT_EQ(orvik::ui::replyCutOff(reply, c.received), c.cutOff);
    }
}

}  // namespace

TEST(ServiceRequest, SendsARawBodyWithItsOwnTypeAndHeadersAndHandsBackTheAnswersHeaders)
{
    std::string received;
    orvik::test::FaultServer peer([&](FaultConnection &c) {
        // Reads the head, then exactly as many body bytes as it announces.
        const std::string head = c.read_head();
        const long length = FaultConnection::content_length(head);
        // A length of zero or less reads no body.
        received = head + c.read_bytes(length > 0 ? static_cast<std::size_t>(length) : 0);
        // A 429 with Retry-After and an empty body; a non-2xx status is still handed back as an
        // answer, not a failure.
        c.write("HTTP/1.1 429 Too Many Requests\r\nRetry-After: 60\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    QNetworkAccessManager network;
    ServiceRequest request{"POST", QUrl(QString::fromStdString(peer.base_url() + "/api/42/envelope/")), {}, {}};
    // A raw body with its own content type goes out in place of a JSON body.
    request.rawBody = orvik::ui::RawBody{"application/x-sentry-envelope", "{}\n{\"type\":\"event\"}\n{}\n"};
    request.headers.append(std::pair(QByteArray("X-Sentry-Auth"), QByteArray("Sentry sentry_version=7")));
    const auto reply = QCoro::waitFor(sendServiceRequest(network, request, QStringLiteral("Crash report")));
    ASSERT_TRUE(reply) << qPrintable(reply.error());
    EXPECT_EQ(reply->status, 429);
    // Header lookup ignores case, and a missing header gives an empty byte array.
    EXPECT_EQ(reply->header("retry-after"), QByteArray("60"));
    EXPECT_EQ(reply->header("X-Missing"), QByteArray());

    const QString sent = QString::fromStdString(received);
    EXPECT_TRUE(sent.startsWith(QStringLiteral("POST /api/42/envelope/ HTTP/1.1\r\n"))) << received;
    EXPECT_TRUE(
        sent.contains(QStringLiteral("\r\nContent-Type: application/x-sentry-envelope\r\n"), Qt::CaseInsensitive));
    EXPECT_TRUE(sent.contains(QStringLiteral("\r\nX-Sentry-Auth: Sentry sentry_version=7\r\n"), Qt::CaseInsensitive));
    // No Authorization header is sent when the request sets none.
    EXPECT_FALSE(sent.contains(QStringLiteral("Authorization:"), Qt::CaseInsensitive));
    // The raw body follows the blank line after the headers byte for byte, its newlines included.
    EXPECT_TRUE(sent.endsWith(QStringLiteral("\r\n\r\n{}\n{\"type\":\"event\"}\n{}\n")));
}
