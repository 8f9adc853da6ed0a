// Transcription without the native layer, posted straight to the service,
// and the choice between that and the native command.

#include "tests/src/service/fault_server.h"
#include "tests/src/service/loopback_server.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "tests/support/qt_printers.h"
#include "ui/core/service/fallback_transcription.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QNetworkAccessManager>

using namespace orvik::ui;
using orvik::test::LoopbackServer;

namespace {

// Shared English translator, used for the texts of the httpError status errors checked below.
const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);

// A baseline valid request. backendUrl is empty so each test points it at its own server. The
// padded authToken checks trimming: it is sent as "Bearer tok".
TranscriptionRequest request()
{
    return {.blob = {QByteArray("webm-bytes"), QStringLiteral("audio/webm;codecs=opus")},
            .mode = "clean",
            .inputLanguage = "he",
            .targetLanguage = "English",
            .copyToClipboard = false,
            .backendUrl = "",
            .authToken = " tok ",
            .customDictionary = "Orvik, Kubernetes",
            .transcriptionModel = "auto",
            .storeHistory = true};
}

// The reply holds messy values. The blank and numeric warnings are dropped and kFallbackWarning is
// appended, detected_language is trimmed, and a non-numeric total_ms reads as 0. The receipt keys
// come back in camelCase, for example audio_in_memory_ms as audioInMemoryMs.
TEST(FallbackTranscription, PostsTheFormAndReadsTheAnswer)
{
    LoopbackServer server;
    server.reply_with({200, R"({"text":"shalom","warnings":["w", "  ", 3],"detected_language":" he ",
        "privacy_receipt":{"audio_retention_policy":"none","audio_received_at":"a","transcribed_at":"b",
                           "audio_discarded_at":"c","audio_in_memory_ms":12},
        "timings":{"stt_ms":5,"total_ms":"x"}})"});
    QNetworkAccessManager network;
    QString copied;
    TranscriptionRequest r = request();
    // The trailing slash checks that joining the path does not give a double slash.
    r.backendUrl = QString::fromStdString(server.base_url()) + "/";
    r.copyToClipboard = true;
    // waitFor runs the event loop until the coroutine finishes, so the loopback server can answer
    // on the same thread.
    const auto outcome = QCoro::waitFor(sendFallbackTranscription(
        network, r,
        [&](const QString &text) {
            copied = text;
            return true;
        },
        kEnglish));
    ASSERT_TRUE(outcome) << outcome.error().toStdString();

    const auto sent = server.last_request();
    EXPECT_EQ(sent.path, "/api/desktop/transcribe");
    EXPECT_EQ(sent.authorization, "Bearer tok");
    std::vector<std::string> names;
    // The form parts are checked in order, with the audio file last.
    for (const auto &part : sent.parts)
        names.push_back(part.name);
    EXPECT_EQ(names, (std::vector<std::string>{"mode", "input_language", "target_language", "source",
                                               "custom_dictionary", "store_history", "file"}));
    EXPECT_EQ(sent.parts[3].content, "desktop-browser-fallback");
    EXPECT_EQ(sent.parts.back().filename, "microphone.webm");
    EXPECT_EQ(sent.parts.back().content, "webm-bytes");

    EXPECT_EQ(outcome->text, QStringLiteral("shalom"));
    EXPECT_TRUE(outcome->copied);
    EXPECT_EQ(copied, QStringLiteral("shalom"));
    EXPECT_EQ(outcome->warnings, (QStringList{"w", QString::fromUtf8(kFallbackWarning)}));
    EXPECT_EQ(outcome->detectedLanguage, QStringLiteral("he"));
    EXPECT_EQ(outcome->provider, QStringLiteral("orvik-backend"));
    ASSERT_TRUE(outcome->privacyReceipt);
    EXPECT_EQ(outcome->privacyReceipt->value("audioInMemoryMs").toDouble(), 12.0);
    ASSERT_TRUE(outcome->stageTimings);
    EXPECT_EQ(outcome->stageTimings->sttMs, 5);
    EXPECT_EQ(outcome->stageTimings->totalMs, 0);
}

class FallbackTranscriptionTest : public ::testing::Test {
protected:
    // The server's URL is filled in only when backendUrl is empty, so the tests can still pass
    // malformed URLs through.
    TranscriptionOutcome send(TranscriptionRequest r, ClipboardWriter clipboard = {})
    {
        if (r.backendUrl.isEmpty())
            r.backendUrl = QString::fromStdString(server.base_url());
        return QCoro::waitFor(sendFallbackTranscription(network, r, clipboard, kEnglish));
    }
    // Copies the baseline request and applies one change, so each case differs from a valid
    // request in a single field.
    static TranscriptionRequest with(const std::function<void(TranscriptionRequest &)> &change)
    {
        TranscriptionRequest r = request();
        change(r);
        return r;
    }

    LoopbackServer server;
    QNetworkAccessManager network;
};

// Each bad field is refused with its own message. The empty request log shows that no case reached
// the network.
TEST_F(FallbackTranscriptionTest, RefusesBadRequestsBeforeSending)
{
    EXPECT_EQ(send(with([](auto &r) { r.mode = "exact"; })).error(), QStringLiteral("invalid transcription mode"));
    EXPECT_EQ(send(with([](auto &r) { r.inputLanguage = "xx"; })).error(), QStringLiteral("invalid input language"));
    EXPECT_EQ(send(with([](auto &r) { r.targetLanguage = " "; })).error(),
              QStringLiteral("targetLanguage must be a non-empty string"));
    EXPECT_EQ(send(with([](auto &r) { r.blob.data.clear(); })).error(), QStringLiteral("audio file must be non-empty"));
    EXPECT_EQ(send(with([](auto &r) { r.backendUrl = "ftp://host"; })).error(),
              QStringLiteral("backendUrl must be an absolute http or https URL"));
    EXPECT_EQ(send(with([](auto &r) { r.backendUrl = "https://u:p@host"; })).error(),
              QStringLiteral("backendUrl must be an absolute http or https URL without credentials"));
    EXPECT_TRUE(server.requests().empty());
}

// A non-2xx status gives httpError's message and ignores the body's detail. A 200 reply must be an
// object with a string text and, if present, an array of warnings.
TEST_F(FallbackTranscriptionTest, RefusesAnswersItCannotUse)
{
    server.reply_with({413, R"({"detail":"too big"})"});
    EXPECT_EQ(send(request()).error(), QStringLiteral("Audio file is too large. Try a shorter recording."));
    server.reply_with({200, R"([1])"});
    EXPECT_EQ(send(request()).error(), QStringLiteral("transcription response must be an object"));
    server.reply_with({200, R"({"text":5})"});
    EXPECT_EQ(send(request()).error(), QStringLiteral("transcription text must be a string"));
    server.reply_with({200, R"({"text":"x","warnings":"w"})"});
    EXPECT_EQ(send(request()).error(), QStringLiteral("transcription warnings must be an array"));
}

// A writer that returns false turns an otherwise good transcription into an error.
TEST_F(FallbackTranscriptionTest, AClipboardThatRefusesTheCopyFailsTheTranscription)
{
    server.reply_with({200, R"({"text":"x"})"});
    EXPECT_EQ(send(with([](auto &r) { r.copyToClipboard = true; }), [](const QString &) { return false; }).error(),
              QStringLiteral("Clipboard write is unavailable"));
}

// With a bridge, the answer "native" can only come from the fake's reply. The audio travels to the
// native command as base64 under "audioBase64".
TEST(SendTranscription, UsesTheNativeCommandWhenThereIsABridge)
{
    orvik::test::FakeBridge bridge;
    bridge.answer("transcribe_microphone_audio",
                  QJsonObject{{"text", "native"}, {"copied", false}, {"warnings", QJsonArray{"w"}}});
    QNetworkAccessManager network;
    TranscriptionRequest r = request();
    r.backendUrl = "https://orvik.example";
    const auto outcome = QCoro::waitFor(sendTranscription(&bridge, network, r, {}, kEnglish));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->text, QStringLiteral("native"));
    EXPECT_EQ(bridge.argsOf("transcribe_microphone_audio").first().value("audioBase64").toString(),
              QString::fromLatin1(QByteArray("webm-bytes").toBase64()));
}

TEST(SendTranscription, HandsTheNativeCommandsFailureToTheCallback)
{
    orvik::test::FakeBridge bridge;
    QNetworkAccessManager network;
    TranscriptionRequest r = request();
    r.backendUrl = "https://orvik.example";
    bridge.fail("transcribe_microphone_audio", "Transcription failed (503 Service Unavailable)");
    std::optional<TranscriptionOutcome> called;
    // .then and spin_until, not waitFor, so the result must reach the callback. The native failure
    // text arrives unchanged, not reworded.
    sendTranscription(&bridge, network, r, {}, kEnglish).then([&](TranscriptionOutcome o) { called = std::move(o); });
    ASSERT_TRUE(orvik::test::spin_until([&] { return called.has_value(); }));
    EXPECT_EQ(called->error(), QStringLiteral("Transcription failed (503 Service Unavailable)"));
}

// Peers that are slow or go away: the limit gives up on a service that does
// not finish in time, a reply that finishes inside it is read, and a reply
// cut short is never taken as the answer even when what came is valid JSON.
TEST(FallbackTranscriptionFaults, SlowOrBrokenRepliesFailAndTimelyOnesAreRead)
{
    using orvik::test::FaultConnection;
    using namespace std::chrono_literals;
    // head leaves out Content-Length so each case can declare its own.
    const std::string answer = R"({"text":"whole"})";
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    const struct {
        const char *name;
        std::function<void(FaultConnection &)> peer;
        std::chrono::milliseconds limit;
        QString failure;  // empty: the answer arrives
    } cases[] = {
        {"a silent service",
         [](FaultConnection &c) {
             c.read_request();
             c.hold();
         },
         300ms, QStringLiteral("Transcription request failed: Operation canceled")},
        {"an answer that stalls after a whole object",
         [&](FaultConnection &c) {
             c.read_request();
             // The declared length of 100 is longer than the answer, so the complete JSON object
             // is still a short body, and the stall must hit the limit.
             c.write(head + "Content-Length: 100\r\n\r\n" + answer);
             c.hold();
         },
         300ms, QStringLiteral("Transcription request failed: Operation canceled")},
        {"an answer cut off after a whole object",
         [&](FaultConnection &c) {
             c.read_request();
             // The peer closes after the short body, so the failure is a closed connection, not a
             // timeout, even with the full upload limit.
             c.write(head + "Content-Length: 100\r\n\r\n" + answer);
         },
         kFallbackUploadLimit, QStringLiteral("Transcription request failed: Connection closed")},
        {"an answer that trickles in well inside the limit",
         [&](FaultConnection &c) {
             c.read_request();
             // The answer is sent only if the head was written, in delayed pieces that finish well
             // inside the 10s limit.
             if (c.write(head + "Content-Length: " + std::to_string(answer.size()) + "\r\n\r\n"))
                 c.write_slowly(answer, 4, 50ms);
         },
         10s, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        orvik::test::FaultServer peer(c.peer);
        QNetworkAccessManager network;
        TranscriptionRequest r = request();
        r.backendUrl = QString::fromStdString(peer.base_url());
        // The last argument sets the time limit for the request, different for each case.
        const auto outcome = QCoro::waitFor(sendFallbackTranscription(network, r, {}, kEnglish, c.limit));
        if (c.failure.isEmpty()) {
            ASSERT_TRUE(outcome) << outcome.error().toStdString();
            EXPECT_EQ(outcome->text, QStringLiteral("whole"));
        } else {
            // If a cut-short reply is accepted, the text it was taken as is streamed.
            ASSERT_FALSE(outcome) << "taken as the answer: " << outcome->text.toStdString();
            EXPECT_EQ(outcome.error(), c.failure);
        }
    }
}

}  // namespace
