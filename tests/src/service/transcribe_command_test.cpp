// The upload command end to end through the dispatcher, against a real HTTP
// server on loopback.

#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"
#include "tests/src/service/fault_server.h"
#include "tests/src/service/loopback_server.h"
#include "tests/support/bridge_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <atomic>

using namespace orvik;

namespace {

// Appended to the warnings of every successful result, after the reply's own warnings.
const QString kBackendNotice = QStringLiteral(
    "Microphone audio is sent to your configured Orvik backend, not directly to OpenAI from the desktop app.");
// Appended only when the text was copied, and it comes after the backend notice.
const QString kClipboardNotice = QStringLiteral("Clipboard content may be readable by other local applications.");

// The fixture declares server_ before layer_, so the server is up before the layer exists. Members
// are destroyed in reverse order, so the layer is destroyed before the server.
class TranscribeTest : public ::testing::Test {
protected:
    TranscribeTest()
    {
        auto clipboard = std::make_unique<platform::FakeClipboard>();
        // The raw pointer is taken before the move, because after the move the unique_ptr is
        // empty.
        clipboard_ = clipboard.get();
        layer_ = std::make_unique<native::NativeLayer>(std::move(clipboard));
    }

    // A baseline request that passes every check: a valid base64 body, a valid media type, the
    // loopback base URL, and an empty token. Copying and history are off.
    QJsonObject args() const
    {
        return {
            {"audioBase64", QString::fromLatin1(QByteArray("RIFF-audio-bytes").toBase64())},
            {"mimeType", "audio/webm;codecs=opus"},
            {"mode", "dictation"},
            {"targetLanguage", "en"},
            {"copyToClipboard", false},
            {"storeHistory", false},
            {"backendUrl", QString::fromStdString(server_.base_url())},
            {"authToken", ""},
        };
    }

    bridge::Result transcribe(const QJsonObject &a)
    {
        return test::invoke_and_wait(layer_->bridge(), QStringLiteral("transcribe_microphone_audio"), a);
    }

    // Records a failure without aborting the test, and returns an empty object so the caller can
    // go on.
    QJsonObject transcribe_ok(const QJsonObject &a)
    {
        auto result = transcribe(a);
        EXPECT_TRUE(result) << qPrintable(result.error());
        return result ? result->toObject() : QJsonObject{};
    }

    // Returns an empty string on an unexpected success, so a startsWith check against a non-empty
    // prefix also fails.
    QString transcribe_error(const QJsonObject &a)
    {
        auto result = transcribe(a);
        EXPECT_FALSE(result) << "unexpected success";
        return result ? QString() : result.error();
    }

    // Part names in the order the server received them, which is the order the form was written
    // in.
    static std::vector<std::string> part_names(const test::RecordedRequest &r)
    {
        std::vector<std::string> names;
        for (const auto &p : r.parts)
            names.push_back(p.name);
        return names;
    }

    // insert overwrites existing keys. A Null value is inserted as JSON null, not removed, which
    // lets a case send an explicit null.
    static QJsonObject with(QJsonObject base, const QJsonObject &changes)
    {
        for (auto it = changes.begin(); it != changes.end(); ++it)
            base.insert(it.key(), it.value());
        return base;
    }

    test::LoopbackServer server_;
    platform::FakeClipboard *clipboard_ = nullptr;
    std::unique_ptr<native::NativeLayer> layer_;
};

TEST_F(TranscribeTest, UploadsTheFormInOrderToTheCleanedBaseAndReturnsTheResponse)
{
    // Only status and body are given, so the reply keeps the default application/json content
    // type.
    server_.reply_with({200, R"({"text":"  Hello world ","provider":"whisper","warnings":["slow"],)"
                             R"("detected_language":"en","timings":{"total_ms":12},"unknown":[1,2]})"});
    // The URL is trimmed, its host written in mixed case, and its path ends in a doubled slash.
    // The optional text fields and the token carry surrounding whitespace that must be trimmed
    // before sending.
    const auto a =
        with(args(), {
                         {"backendUrl", QStringLiteral("  http://LocalHost:%1/prefix// ").arg(server_.port())},
                         {"inputLanguage", "  he "},
                         {"customDictionary", " Orvik, Qt "},
                         {"transcriptionModel", " fast "},
                         {"storeHistory", true},
                         {"authToken", "  secret-token \n"},
                     });
    const QJsonObject r = transcribe_ok(a);

    const auto req = server_.last_request();
    // The trailing slashes of "prefix//" are collapsed before the fixed endpoint path is appended.
    EXPECT_EQ(req.path, "/prefix/api/desktop/transcribe");
    EXPECT_EQ(req.authorization, "Bearer secret-token");
    // The four fixed parts come first and the optional parts follow in a fixed order. "source" is
    // always "desktop", whatever the arguments say.
    EXPECT_EQ(part_names(req), (std::vector<std::string>{"mode", "target_language", "source", "file", "input_language",
                                                         "custom_dictionary", "transcription_model", "store_history"}));
    EXPECT_EQ(req.parts[0].content, "dictation");
    EXPECT_EQ(req.parts[1].content, "en");
    EXPECT_EQ(req.parts[2].content, "desktop");
    EXPECT_EQ(req.parts[3].content, "RIFF-audio-bytes");
    // The file name is derived from the media type, while the part's content type is the media
    // type as given.
    EXPECT_EQ(req.parts[3].filename, "microphone.webm");
    EXPECT_EQ(req.parts[3].content_type, "audio/webm;codecs=opus");
    EXPECT_EQ(req.parts[4].content, "he");
    EXPECT_EQ(req.parts[5].content, "Orvik, Qt");
    EXPECT_EQ(req.parts[6].content, "fast");
    EXPECT_EQ(req.parts[7].content, "true");

    // The transcribed text is returned untouched, surrounding spaces included, unlike the trimmed
    // inputs.
    EXPECT_EQ(r.value("text").toString(), QStringLiteral("  Hello world "));
    EXPECT_EQ(r.value("provider").toString(), QStringLiteral("whisper"));
    EXPECT_EQ(r.value("copied").toBool(true), false);
    // The reply's "unknown" member is dropped, and "timings" is passed through as an object.
    EXPECT_EQ(r.value("warnings").toArray(), (QJsonArray{"slow", kBackendNotice}));
    EXPECT_EQ(r.value("detectedLanguage").toString(), QStringLiteral("en"));
    EXPECT_TRUE(r.value("privacyReceipt").isNull());
    EXPECT_EQ(r.value("timings").toObject().value("total_ms").toInt(), 12);
    EXPECT_EQ(clipboard_->writes(), 0);
}

// Each case lists the parts that must be sent. A model of "auto" (after trimming) is left out,
// while "Auto" is sent, so that comparison is case-sensitive. Blank or null language and
// dictionary values are omitted. A whitespace-only token sends no Authorization header.
// store_history appears only when it is true.
TEST_F(TranscribeTest, OptionalFieldsAreSentOnlyWhenMeaningful)
{
    struct Case {
        QJsonObject changes;
        std::vector<std::string> parts;
        bool authorization;
    };
    const std::vector<Case> cases = {
        {{{"transcriptionModel", " auto "}, {"customDictionary", "   "}, {"inputLanguage", ""}, {"authToken", "  "}},
         {"mode", "target_language", "source", "file"},
         false},
        {{{"transcriptionModel", "Auto"}, {"inputLanguage", QJsonValue::Null}, {"customDictionary", QJsonValue::Null}},
         {"mode", "target_language", "source", "file", "transcription_model"},
         false},
        {{{"storeHistory", true}, {"authToken", "t"}},
         {"mode", "target_language", "source", "file", "store_history"},
         true},
    };
    for (const auto &c : cases) {
        // All cases go to the same server, so last_request() is the request this case just made.
        transcribe_ok(with(args(), c.changes));
        const auto req = server_.last_request();
        EXPECT_EQ(part_names(req), c.parts) << QJsonDocument(c.changes).toJson().constData();
        EXPECT_EQ(req.has_authorization, c.authorization);
    }
}

// Only audio/wav and audio/x-wav give a .wav name. Everything else gives .webm. An empty media
// type is sent as audio/webm, and any other type is sent verbatim, parameters included.
TEST_F(TranscribeTest, FileNameAndContentTypeFollowTheMimeType)
{
    const struct {
        const char *mime;
        const char *filename;
        const char *content_type;
    } cases[] = {
        {"", "microphone.webm", "audio/webm"},
        {"audio/wav", "microphone.wav", "audio/wav"},
        {"audio/x-wav", "microphone.wav", "audio/x-wav"},
        {"audio/ogg; codecs=opus", "microphone.webm", "audio/ogg; codecs=opus"},
        {"audio/WAV", "microphone.webm", "audio/WAV"},  // the check is case-sensitive
    };
    for (const auto &c : cases) {
        transcribe_ok(with(args(), {{"mimeType", c.mime}}));
        const auto file = server_.last_request().parts.at(3);
        EXPECT_EQ(file.filename, c.filename) << c.mime;
        EXPECT_EQ(file.content_type, c.content_type) << c.mime;
    }
}

TEST_F(TranscribeTest, InputFaultsFailBeforeAnythingIsSent)
{
    const QString https_only = QStringLiteral("Backend URL must use https:// (http is only allowed for localhost).");
    const QString bad_token = QStringLiteral("Invalid session token: it may hold only printable ASCII characters");
    const struct {
        QJsonObject changes;
        QString error_prefix;
    } cases[] = {
        {{{"backendUrl", " /// \t"}}, QStringLiteral("Set the Orvik backend URL")},
        {{{"backendUrl", ""}}, QStringLiteral("Set the Orvik backend URL")},
        {{{"backendUrl", "http://exa mple.com"}}, QStringLiteral("Backend URL is not a valid URL.")},
        {{{"backendUrl", "//no-scheme.example"}}, QStringLiteral("Backend URL is not a valid URL.")},
        {{{"backendUrl", "http://192.168.1.10:8000"}}, https_only},
        {{{"backendUrl", "http://[::1]:8000"}}, https_only},
        {{{"backendUrl", "ftp://localhost"}}, https_only},
        {{{"backendUrl", "ws://127.0.0.1:1"}}, https_only},
        {{{"audioBase64", "QUJD RA=="}}, QStringLiteral("Invalid audio payload: ")},
        {{{"audioBase64", "QUJDRA"}}, QStringLiteral("Invalid audio payload: ")},
        {{{"audioBase64", "QR=="}}, QStringLiteral("Invalid audio payload: ")},
        {{{"audioBase64", "QUJD\nRA=="}}, QStringLiteral("Invalid audio payload: ")},
        {{{"audioBase64", "QUJDRA==QQ=="}}, QStringLiteral("Invalid audio payload: ")},
        {{{"mimeType", "audio"}}, QStringLiteral("Invalid audio mime type: ")},
        {{{"mimeType", "audio/webm; codecs"}}, QStringLiteral("Invalid audio mime type: ")},
        {{{"mimeType", "audio /webm"}}, QStringLiteral("Invalid audio mime type: ")},
        // A line break would end the Authorization header and start another.
        {{{"authToken", "token\r\nX-Injected: 1"}}, bad_token},
        {{{"authToken", "token\nHost: elsewhere"}}, bad_token},
        {{{"authToken", QStringLiteral("t\u00f6ken")}}, bad_token},
        {{{"authToken", "tok\ten"}}, bad_token},
    };
    for (const auto &c : cases) {
        const QString error = transcribe_error(with(args(), c.changes));
        EXPECT_TRUE(error.startsWith(c.error_prefix))
            << qPrintable(error) << " for " << QJsonDocument(c.changes).toJson().constData();
        // For prefixes that end in ": ", the decoder's or validator's description must follow.
        if (c.error_prefix.endsWith(QLatin1StringView(": "))) {
            EXPECT_GT(error.size(), c.error_prefix.size()) << "a description follows the prefix";
        }
    }
    // The server saw nothing, so every check runs before any connection is made.
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(TranscribeTest, EmptyAudioIsSentAsIs)
{
    // Empty audio decodes to zero bytes and is sent as an empty file part, not refused.
    transcribe_ok(with(args(), {{"audioBase64", ""}}));
    EXPECT_EQ(server_.last_request().parts.at(3).content, "");
}

// The text is the status with its reason phrase. A string "detail" adds " — " and its letters,
// digits and underscores only, cut to 60 characters. For example, "Quota exceeded, try later"
// becomes "Quotaexceededtrylater". No suffix is added when nothing is left, when detail is null or
// not a string, or when the body is not strict JSON.
TEST_F(TranscribeTest, FailureRepliesBecomeTheStatusTexts)
{
    // 80 characters, so the 422 case shows the cut at 60.
    const QString eighty(80, QLatin1Char('a'));
    const struct {
        int status;
        std::string body;
        QString error;
    } cases[] = {
        {429, R"({"detail":"Quota exceeded, try later"})",
         QStringLiteral("Transcription failed (429 Too Many Requests) \u2014 Quotaexceededtrylater")},
        {500, "<html><body>oops</body></html>", QStringLiteral("Transcription failed (500 Internal Server Error)")},
        {401, R"({"detail":null})", QStringLiteral("Transcription failed (401 Unauthorized)")},
        {403, R"({"detail":{"code":1}})", QStringLiteral("Transcription failed (403 Forbidden)")},
        {400, R"({"detail":"!!! ... ???"})", QStringLiteral("Transcription failed (400 Bad Request)")},
        {400, R"({"detail":"a","detail":"b"})", QStringLiteral("Transcription failed (400 Bad Request)")},
        {422, ("{\"detail\":\"" + eighty.toStdString() + "\"}"),
         QStringLiteral("Transcription failed (422 Unprocessable Entity) \u2014 ") + eighty.left(60)},
        {503, R"({"detail":"Сервис_недоступен: שלום 42"})",
         QStringLiteral("Transcription failed (503 Service Unavailable) \u2014 Сервис_недоступенשלום42")},
        {599, R"({})", QStringLiteral("Transcription failed (599 <unknown status code>)")},
        {302, R"({"detail":"moved"})", QStringLiteral("Transcription failed (302 Found) \u2014 moved")},
    };
    for (const auto &c : cases) {
        server_.reply_with({c.status, c.body});
        EXPECT_EQ(transcribe_error(args()), c.error) << c.body;
    }
}

TEST_F(TranscribeTest, UnparseableSuccessRepliesFailWithTheParseText)
{
    // Every body here is rejected at parse time, each for a different reason, and each gets the
    // same prefix.
    const char *bodies[] = {
        R"({"provider":"x"})",             // no text
        R"({"text":42})",                  // wrong type
        R"({"text":"a","text":"b"})",      // member given twice
        R"({"text":"a","warnings":"w"})",  // warnings not an array
        R"(not json)",
        R"(["text"])",
    };
    for (const char *body : bodies) {
        server_.reply_with({200, body});
        const QString error = transcribe_error(args());
        EXPECT_TRUE(error.startsWith(QStringLiteral("Could not parse backend transcription response: ")))
            << body << " -> " << qPrintable(error);
    }
}

TEST_F(TranscribeTest, AReplyThatKeepsComingIsCutOffAtEightMebibytes)
{
    // Valid JSON, so only the size can be what fails it.
    server_.reply_with({200, R"({"text":")" + std::string(9 * 1024 * 1024, 'a') + R"("})"});
    EXPECT_EQ(transcribe_error(args()),
              QStringLiteral("Could not parse backend transcription response: the reply is larger than 8 MiB"));
}

TEST_F(TranscribeTest, NullOptionalMembersTakeTheirDefaults)
{
    // A null optional member is treated as absent, and the unknown "x" is ignored.
    server_.reply_with({200, R"({"text":"ok","provider":null,"warnings":null,"detected_language":null,"x":{}})"});
    const auto r = transcribe_ok(args());
    // With no provider, the result names the default provider instead.
    EXPECT_EQ(r.value("provider").toString(), QStringLiteral("orvik-backend"));
    EXPECT_EQ(r.value("warnings").toArray(), QJsonArray{kBackendNotice});
    EXPECT_TRUE(r.value("detectedLanguage").isNull());
    // With no "timings" member in the reply, timings is null in the result.
    EXPECT_TRUE(r.value("timings").isNull());
}

TEST_F(TranscribeTest, PrivacyReceiptIsNormalisedOnlyWhenComplete)
{
    // The four string members every accepted receipt carries. The duration must also be a JSON
    // number, and whole or fractional numbers are both accepted.
    const std::string complete = R"("audio_retention_policy":"discard","audio_received_at":"t1",)"
                                 R"("transcribed_at":"t2","audio_discarded_at":"t3")";
    const struct {
        std::string receipt;
        bool present;
    } cases[] = {
        {"{" + complete + R"(,"audio_in_memory_ms":1234,"extra":true})", true},
        {"{" + complete + R"(,"audio_in_memory_ms":12.5})", true},
        {"{" + complete + "}", false},
        {"{" + complete + R"(,"audio_in_memory_ms":"1234"})", false},
        {R"({"audio_retention_policy":1,"audio_received_at":"t1","transcribed_at":"t2","audio_discarded_at":"t3","audio_in_memory_ms":1})",
         false},
        {"null", false},
        {R"("receipt")", false},
    };
    for (const auto &c : cases) {
        server_.reply_with({200, R"({"text":"x","privacy_receipt":)" + c.receipt + "}"});
        const QJsonValue receipt = transcribe_ok(args()).value("privacyReceipt");
        ASSERT_EQ(receipt.isObject(), c.present) << c.receipt;
        if (c.present) {
            const QJsonObject o = receipt.toObject();
            // QJsonObject::keys() returns the keys sorted, so this list is alphabetical. The
            // receipt's members are renamed to camelCase and "extra" is dropped.
            EXPECT_EQ(o.keys(), (QStringList{"audioDiscardedAt", "audioInMemoryMs", "audioReceivedAt",
                                             "audioRetentionPolicy", "transcribedAt"}));
            EXPECT_EQ(o.value("audioRetentionPolicy").toString(), QStringLiteral("discard"));
            EXPECT_TRUE(o.value("audioInMemoryMs").isDouble());
        }
    }
}

TEST_F(TranscribeTest, CopyingPutsTheTextOnTheClipboardAndSaysOtherAppsMayReadIt)
{
    server_.reply_with({200, R"({"text":"copied words","warnings":["w1"]})"});
    const auto r = transcribe_ok(with(args(), {{"copyToClipboard", true}}));
    EXPECT_TRUE(r.value("copied").toBool());
    // The clipboard notice is added only because copyToClipboard is true, and it comes after the
    // backend notice.
    EXPECT_EQ(r.value("warnings").toArray(), (QJsonArray{"w1", kBackendNotice, kClipboardNotice}));
    EXPECT_EQ(clipboard_->text(), QStringLiteral("copied words"));
}

TEST_F(TranscribeTest, AClipboardThatRefusesTheCopyFailsTheCommand)
{
    server_.reply_with({200, R"({"text":"copied words","warnings":["w1"]})"});
    // The copy is refused after a successful transcription, and the whole command then fails with
    // the clipboard's text.
    clipboard_->fail_writes_with(QStringLiteral("clipboard owned by a dead process"));
    EXPECT_EQ(transcribe_error(with(args(), {{"copyToClipboard", true}})),
              QStringLiteral("Could not copy to clipboard: clipboard owned by a dead process"));
}

TEST_F(TranscribeTest, NoResponseFailsWithTheRequestTextAndNeverShowsTheToken)
{
    int closed_port = 0;
    {
        // The server is destroyed at the end of the block, so the port had a listener moments ago
        // and has none now.
        test::LoopbackServer gone;
        closed_port = gone.port();
    }
    const QString error =
        transcribe_error(with(args(), {{"backendUrl", QStringLiteral("http://127.0.0.1:%1").arg(closed_port)},
                                       {"authToken", "very-secret-token"}}));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Transcription request failed: "))) << qPrintable(error);
    // The token was sent in a header, and it must not appear in the failure text.
    EXPECT_FALSE(error.contains(QLatin1StringView("very-secret-token")));
}

TEST_F(TranscribeTest, ConcurrentUploadsShareTheClientAndAllComplete)
{
    // Each result lives in its own shared slot. The callback holds the slot through its
    // shared_ptr, so it can write the reply whenever it arrives.
    std::vector<std::shared_ptr<std::optional<bridge::Result>>> results;
    // All six uploads are sent before any reply is awaited, so they are in flight together.
    for (int i = 0; i < 6; ++i) {
        auto slot = std::make_shared<std::optional<bridge::Result>>();
        results.push_back(slot);
        layer_->bridge().invoke(QStringLiteral("transcribe_microphone_audio"), args(),
                                [slot](bridge::Result r) { *slot = std::move(r); });
    }
    ASSERT_TRUE(test::spin_until(
        [&] { return std::all_of(results.begin(), results.end(), [](const auto &s) { return s->has_value(); }); }));
    for (const auto &slot : results)
        EXPECT_TRUE(slot->value()) << qPrintable(slot->value().error());
    // Every upload reached the server, and the server saw exactly six requests.
    EXPECT_EQ(server_.requests().size(), 6u);
}

// A peer that goes away in the middle of the exchange: the command ends with
// a failure well before the client's two-minute limit (invoke_and_wait gives
// up after 30 s), never with a success.
TEST_F(TranscribeTest, APeerThatDropsTheUploadHalfwayFailsWithTheRequestText)
{
    // Atomic because the peer's thread writes it while the test thread reads it afterwards.
    std::atomic<std::size_t> announced = 0;  // written by the peer's thread
    test::FaultServer peer([&](test::FaultConnection &c) {
        // The peer reads the request head for its Content-Length, reads 16 KiB of the body, and
        // returns.
        announced = static_cast<std::size_t>(test::FaultConnection::content_length(c.read_head()));
        c.read_bytes(16 * 1024);
    });
    // 4 MiB of audio: far more than the peer reads before it closes.
    const QByteArray audio(4 * 1024 * 1024, 'r');
    const QString error = transcribe_error(with(args(), {{"audioBase64", QString::fromLatin1(audio.toBase64())},
                                                         {"backendUrl", QString::fromStdString(peer.base_url())}}));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Transcription request failed: "))) << qPrintable(error);
    // The announced length covers the whole decoded audio plus the other form parts, so the client
    // had promised far more than the peer took.
    EXPECT_GT(announced.load(), static_cast<std::size_t>(audio.size()));
    // The peer handled exactly one connection.
    EXPECT_EQ(peer.served(), 1);
}

TEST_F(TranscribeTest, AReplyCutOffAfterItsHeadersIsNeverTakenAsTheAnswer)
{
    // Status line and headers of a successful JSON reply; each case appends its own framing and a
    // truncated body.
    const std::string json = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const struct {
        const char *name;
        std::string reply;
    } cases[] = {
        {"half the announced body", json + "Content-Length: 100\r\n\r\n{\"text\":\"hel"},
        // Whole JSON, but less than announced: the rest never came.
        {"a whole object shorter than announced", json + "Content-Length: 100\r\n\r\n{\"text\":\"hello\"}"},
        {"a chunk cut short", json + "Transfer-Encoding: chunked\r\n\r\n20\r\n{\"text\":\"hel"},
        {"a chunked body without its last chunk",
         json + "Transfer-Encoding: chunked\r\n\r\n10\r\n{\"text\":\"hello\"}\r\n"},
        {"an unannounced body cut mid-object", json + "Connection: close\r\n\r\n{\"text\":\"hel"},
    };
    for (const auto &c : cases) {
        // A fresh peer for each case. It reads the whole request, writes the canned reply, and
        // returns.
        test::FaultServer peer([&](test::FaultConnection &connection) {
            connection.read_request();
            connection.write(c.reply);
        });
        const auto result = transcribe(with(args(), {{"backendUrl", QString::fromStdString(peer.base_url())}}));
        // A body shorter than its framing promised must fail with the parse prefix, even when the
        // bytes received happen to be valid JSON.
        ASSERT_FALSE(result) << c.name << ": taken as the answer";
        EXPECT_TRUE(result.error().startsWith(QStringLiteral("Could not parse backend transcription response: ")))
            << c.name << ": " << qPrintable(result.error());
    }
}

}  // namespace
