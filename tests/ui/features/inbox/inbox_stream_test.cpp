// The inbox stream and the main window's receiver against a real local
// backend over loopback, and against a small hand-written service for the
// answers the real one never gives: pushes delivered, the back-off through a
// restart of the service, malformed messages, refused connections, a
// connection gone silent, and pushes held aside during a recording.

#include "tests/backend/backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/ui/support/manual_timers.h"
#include "tests/ui/support/scripted_service.h"
#include "ui/features/inbox/inbox_receiver.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <condition_variable>

using namespace orvik::ui;
using orvik::backend::testing::LocalBackend;
using orvik::backend::testing::Reply;
using orvik::test::ScriptedService;
using orvik::test::spin_until;

namespace {

// The token holds characters that change a query string if sent raw; the scripted service checks
// that it arrives unchanged.
const QString kToken = QStringLiteral("tok+en/with&odd=chars");
// Request key the scripted services match to route the stream request to a handler.
const std::string kStream = "GET /api/desktop/inbox/stream";

// Sends a push through the backend's admin endpoint with the admin token; callers check for status
// 200 before waiting on the stream.
Reply push(LocalBackend &backend, const std::string &text, const std::string &device = "Pixel")
{
    return backend.post_json("/admin/push", {{"text", text}, {"device", device}, {"lang", "en"}},
                             backend.context().admin_token);
}

// Splices the text into the JSON unescaped, so callers must pass text with no quote or backslash.
// The source device is left empty, which readInboxPush still accepts.
std::string pushData(const std::string &text)
{
    return R"({"type":"inbox.push","text":")" + text +
           R"(","metadata":{"source_device":"","lang":"en","received_at":"2026-12-16T09:00:00Z"}})";
}

// Every stream shares the fixture's manual timers, so reconnect waits pass only when a test
// advances them. Pushes from any stream the fixture opened collect in received.
class InboxStreamTest : public ::testing::Test {
protected:
    // Opens the stream before returning, so its state may already have moved on by the time the
    // caller checks it. The silence limit defaults to 45 s.
    std::unique_ptr<InboxStream> open(const QString &url, const QString &token, int silenceLimitMs = 45'000)
    {
        auto stream =
            std::make_unique<InboxStream>(network, url, token, InboxStreamOptions{timers.factory(), silenceLimitMs});
        QObject::connect(stream.get(), &InboxStream::pushed, [this](const InboxPush &p) { received.append(p); });
        stream->open();
        return stream;
    }
    std::unique_ptr<InboxStream> openOnBackend()
    {
        return open(QString::fromStdString(backend.url()), QString::fromStdString(token));
    }

    // With writes every 100 ms, open_streams drops to zero soon after a client closes, which the
    // tests poll for.
    static orvik::backend::BackendOptions quickHeartbeat()
    {
        // The service notices a stream its client closed at its next write.
        orvik::backend::BackendOptions options;
        options.heartbeat_interval = std::chrono::milliseconds(100);
        return options;
    }

    // Members are built in declaration order, so the backend exists before token signs in against
    // it.
    LocalBackend backend{quickHeartbeat()};
    std::string token = backend.sign_in("ada@example.com");
    QNetworkAccessManager network;
    orvik::test::ManualTimers timers;
    QList<InboxPush> received;
};

TEST_F(InboxStreamTest, APushReachesTheOpenStreamAndClosingEndsIt)
{
    auto stream = openOnBackend();
    ASSERT_TRUE(spin_until([&] { return stream->state() == InboxStream::State::Open; }));
    ASSERT_EQ(push(backend, "Buy milk").status, 200);
    ASSERT_TRUE(spin_until([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.first().text, "Buy milk");
    EXPECT_EQ(received.first().sourceDevice, "Pixel");
    EXPECT_EQ(received.first().language, "en");
    EXPECT_FALSE(received.first().receivedAt.isEmpty());

    // close() is final: the state is Closed at once, the server's stream count falls to zero, and
    // no reconnect timer is left running.
    stream->close();
    EXPECT_EQ(stream->state(), InboxStream::State::Closed);
    EXPECT_TRUE(spin_until([&] { return backend.context().inbox.open_streams() == 0; }));
    EXPECT_EQ(timers.running(), 0) << "closed for good: no reconnect waits";

    // Without a session, or with no service address, nothing is tried.
    for (const auto &[url, token] : {std::pair{QString::fromStdString(backend.url()), QStringLiteral("  ")},
                                     std::pair{QStringLiteral("not a url"), kToken}}) {
        auto idle = open(url, token);
        EXPECT_EQ(idle->state(), InboxStream::State::Idle);
        EXPECT_EQ(idle->attempts(), 0);
        EXPECT_EQ(timers.running(), 0);
    }
}

// The waits double from 1500 ms and stop at 30000 ms; after 24000 ms comes 30000 ms, not 48000 ms.
TEST_F(InboxStreamTest, ReconnectsOnTheBackOffScheduleUntilTheRestartedServiceAnswers)
{
    auto stream = openOnBackend();
    ASSERT_TRUE(spin_until([&] { return stream->state() == InboxStream::State::Open; }));
    backend.stop();
    ASSERT_TRUE(spin_until([&] { return stream->state() == InboxStream::State::Waiting; }));

    for (const int wait : {1500, 3000, 6000, 12000, 24000, 30000, 30000}) {
        SCOPED_TRACE(wait);
        const int attempts = stream->attempts();
        // Advancing one millisecond short of the wait, then the last millisecond, shows the
        // attempt fires exactly at the wait and not before.
        timers.advance(wait - 1);
        EXPECT_EQ(stream->attempts(), attempts) << "tried too early";
        timers.advance(1);
        EXPECT_EQ(stream->attempts(), attempts + 1);
        ASSERT_TRUE(spin_until([&] { return stream->state() == InboxStream::State::Waiting; }));
    }

    // The network coming back cuts a wait short.
    const int attempts = stream->attempts();
    // reconnectNow makes its attempt synchronously but keeps the delay at its ceiling, so a
    // refused early try does not restart the series.
    stream->reconnectNow();
    EXPECT_EQ(stream->attempts(), attempts + 1);
    ASSERT_TRUE(spin_until([&] { return stream->state() == InboxStream::State::Waiting; }));
    EXPECT_EQ(stream->delayMs(), InboxStream::kLongestDelayMs);

    backend.restart();
    // The wait scheduled after reconnectNow is the full 30000 ms, and only then does the restarted
    // backend get its attempt.
    timers.advance(30000);
    EXPECT_EQ(stream->attempts(), attempts + 2);
    ASSERT_TRUE(spin_until([&] { return stream->state() == InboxStream::State::Open; }));
    EXPECT_EQ(stream->delayMs(), InboxStream::kFirstDelayMs) << "an open connection starts the series again";
    ASSERT_EQ(push(backend, "After the restart").status, 200);
    ASSERT_TRUE(spin_until([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.first().text, "After the restart");
}

// The first request is refused with 401, and the second answers 200 with HTML instead of an event
// stream. Only the third gets the stream of test events.
TEST_F(InboxStreamTest, OnlyWellFormedPushesOfTheInboxTypeAreDeliveredAndRefusalsAreRetried)
{
    std::atomic<int> requests = 0;
    std::atomic<bool> tokenArrivedWhole = true;
    ScriptedService service;
    service.handle(kStream, [&](const httplib::Request &req, httplib::Response &res) {
        if (req.get_param_value("token") != kToken.toStdString())
            tokenArrivedWhole = false;
        switch (++requests) {
        case 1:
            res.status = 401;
            res.set_content(R"({"error":"Session is not valid"})", "application/json");
            return;
        case 2: res.set_content("<html>a captive portal</html>", "text/html"); return;
        default: break;
        }
        // Of the six events, only "kept" is delivered. The others are not JSON, have empty text,
        // have event type "message", have no event line and so count as messages, or carry a
        // cut-off object: " data: split" begins with a space, so it is no data field.
        res.set_content(": connected\n\n"
                        "event: inbox\ndata: not json\n\n"
                        "event: inbox\ndata: " +
                            pushData("") + "\n\n" + "event: message\ndata: " + pushData("wrong type") + "\n\n" +
                            "data: " + pushData("no type") + "\n\n" + "event: inbox\ndata: " + pushData("kept") +
                            "\n\n" + "event: inbox\ndata: {\"type\":\"inbox.push\",\n data: split\n\n",
                        "text/event-stream");
    });
    auto stream = open(service.url(), kToken);
    ASSERT_TRUE(spin_until([&] { return stream->state() == InboxStream::State::Waiting; }));
    // delayMs reports the next wait, already doubled when a wait is scheduled. After the 401 the
    // wait is 1500 ms, which is why the timers advance 1500 next, while delayMs reads 3000.
    EXPECT_EQ(stream->delayMs(), 3000) << "a refused connection counts as a failure";
    timers.advance(1500);
    ASSERT_TRUE(spin_until([&] { return requests == 2 && stream->state() == InboxStream::State::Waiting; }));
    timers.advance(3000);
    ASSERT_TRUE(spin_until([&] { return requests == 3 && stream->state() == InboxStream::State::Waiting; }));
    // The third answer opened, so the series reset to 1500 ms. When that answer ended, a 1500 ms
    // wait was scheduled and delayMs doubled to 3000.
    EXPECT_EQ(stream->delayMs(), 3000) << "the third answer opened, then ended";
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().text, "kept");
    EXPECT_TRUE(tokenArrivedWhole);
}

// The handler writes one comment and then blocks until released. With a 300 ms silence limit the
// stream must first reach Open, then drop to Waiting, then make a second request after the first
// delay.
TEST_F(InboxStreamTest, AConnectionThatFallsSilentIsDroppedAndOpenedAgain)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> requests = 0;
    {
        ScriptedService service;
        service.handle(kStream, [&](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink &sink) {
                // 13 is the byte length of ": connected\n\n".
                sink.write(": connected\n\n", 13);
                // Then nothing, as from a peer that vanished without closing.
                std::unique_lock lock(mutex);
                released.wait(lock, [&] { return release; });
                sink.done();
                return true;
            });
        });
        auto stream = open(service.url(), kToken, 300);
        ASSERT_TRUE(spin_until([&] { return stream->state() == InboxStream::State::Open; }));
        ASSERT_TRUE(spin_until([&] { return stream->state() == InboxStream::State::Waiting; }));
        timers.advance(InboxStream::kFirstDelayMs);
        EXPECT_TRUE(spin_until([&] { return requests == 2; }));
        // The stream is destroyed and release set while the service still exists, so the handler
        // threads blocked in the wait can return before the service goes at the end of the block.
        stream.reset();
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    }
}

// The receiver builds its stream only once a session is set, and stream() gives access to the
// current one.
TEST_F(InboxStreamTest, TheReceiverHoldsTheNewestPushDuringARecordingAndClosesWithTheSession)
{
    InboxReceiver receiver(network, QString::fromStdString(backend.url()), InboxStreamOptions{timers.factory()});
    QList<InboxPush> delivered;
    QObject::connect(&receiver, &InboxReceiver::delivered, [&](const InboxPush &p) { delivered.append(p); });
    receiver.setSession(QString::fromStdString(token));
    ASSERT_TRUE(receiver.stream());
    ASSERT_TRUE(spin_until([&] { return receiver.stream()->state() == InboxStream::State::Open; }));
    int arrived = 0;
    QObject::connect(receiver.stream(), &InboxStream::pushed, [&] { ++arrived; });

    // During a recording both pushes still arrive on the stream, but the receiver delivers
    // nothing. Ending the recording delivers only the newer push, and ending it again delivers
    // nothing more.
    receiver.setRecording(true);
    push(backend, "first");
    push(backend, "second");
    ASSERT_TRUE(spin_until([&] { return arrived == 2; }));
    EXPECT_TRUE(delivered.isEmpty());
    receiver.setRecording(false);
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.first().text, "second");
    receiver.setRecording(false);
    EXPECT_EQ(delivered.size(), 1) << "delivered once";

    // Outside a recording, pushes are delivered as they arrive.
    push(backend, "while idle");
    ASSERT_TRUE(spin_until([&] { return delivered.size() == 2; }));
    EXPECT_EQ(delivered.last().text, "while idle");

    // A new service address opens a new stream; signing out closes it.
    bool replaced = false;
    // destroyed fires inside setBackendUrl, so the old stream is gone before the call returns,
    // even though the new URL differs only by a trailing slash.
    QObject::connect(receiver.stream(), &QObject::destroyed, [&] { replaced = true; });
    receiver.setBackendUrl(QString::fromStdString(backend.url()) + "/");
    EXPECT_TRUE(replaced);
    ASSERT_TRUE(receiver.stream());
    EXPECT_TRUE(spin_until([&] { return receiver.stream()->state() == InboxStream::State::Open; }));
    // An empty session drops the stream entirely: stream() is null, the server's stream count
    // falls to zero and no reconnect timer runs.
    receiver.setSession(QString());
    EXPECT_EQ(receiver.stream(), nullptr);
    EXPECT_TRUE(spin_until([&] { return backend.context().inbox.open_streams() == 0; }));
    EXPECT_EQ(timers.running(), 0);
}

}  // namespace
