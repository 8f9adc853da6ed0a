// The user interface's direct calls to the service, against a loopback server.

#include "tests/src/service/loopback_server.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "tests/support/qt_printers.h"
#include "ui/core/service/fallback_transcription.h"
#include "ui/core/service/readiness_checker.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QNetworkAccessManager>

using namespace orvik::ui;
using orvik::test::LoopbackServer;

namespace {

// One English translator for all tests; the failure texts compared below are its English wording.
const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);

// A complete staging report that parses, with the quota off.
constexpr char kReadyReport[] = R"({"ok": true, "service": "orvik-backend", "environment": "staging",
    "auth": {"device_sessions_required_for_transcribe": true, "legacy_desktop_token_enabled": false,
             "beta_invite_required": true},
    "providers": {"transcription_configured": true, "transform_configured": true},
    "persistence": {"auth": "sqlite", "history": "sqlite", "settings": "sqlite", "audio_storage": "none"},
    "privacy": {"history_retention_days": 7, "raw_audio_storage_enabled": false},
    "quota": {"enabled": false, "max_requests": 0, "window_seconds": 0, "max_tracked_owners": 0},
    "cors": {"restricted_origins": true}})";

TEST(ReadinessCheck, ReadsTheReportOrNamesTheFailure)
{
    LoopbackServer server;
    QNetworkAccessManager network;
    // Trailing slashes are added on purpose; the request is still expected at "/ready".
    const QString base = QString::fromStdString(server.base_url()) + "//";

    server.reply_with({200, kReadyReport});
    const auto ready = QCoro::waitFor(checkReadiness(network, base, kEnglish));
    ASSERT_TRUE(ready) << ready.error().toStdString();
    EXPECT_EQ(ready->environment, QStringLiteral("staging"));
    EXPECT_EQ(server.last_request().path, "/ready");
    // The readiness call carries no Authorization header.
    EXPECT_FALSE(server.last_request().has_authorization);

    // A 503 gets the unavailable wording, not its detail field.
    server.reply_with({503, R"({"detail":"down"})"});
    EXPECT_EQ(QCoro::waitFor(checkReadiness(network, base, kEnglish)).error(),
              QStringLiteral("The service is temporarily unavailable. Please try again later."));
    // A 404 with a plain-text body gets generic wording with the status code in it.
    server.reply_with({404, "not here", "text/plain"});
    EXPECT_EQ(QCoro::waitFor(checkReadiness(network, base, kEnglish)).error(),
              QStringLiteral("Backend readiness check failed (404). Please check your input and try again."));
    // A 200 that parses as JSON but misses fields fails with the parser's first complaint, here
    // the service name.
    server.reply_with({200, R"({"ok": true})"});
    EXPECT_EQ(QCoro::waitFor(checkReadiness(network, base, kEnglish)).error(),
              QStringLiteral("service must be a non-empty string"));
    server.reply_with({200, "<html>", "text/html"});
    EXPECT_EQ(QCoro::waitFor(checkReadiness(network, base, kEnglish)).error(),
              QStringLiteral("readiness response must be an object"));
    // Only the refusal of a non-http scheme is checked here, not its wording.
    EXPECT_FALSE(QCoro::waitFor(checkReadiness(network, "ftp://x", kEnglish)));
}

TEST(ReadinessChecker, StateFollowsTheLatestAnswerForTheCurrentUrl)
{
    LoopbackServer server;
    QNetworkAccessManager network;
    ReadinessChecker checker(network, kEnglish);
    QList<ReadinessState> seen;
    QObject::connect(&checker, &ReadinessChecker::stateChanged, [&](ReadinessState s) { seen << s; });

    server.reply_with({200, kReadyReport});
    checker.setBaseUrl(QString::fromStdString(server.base_url()));
    EXPECT_EQ(checker.state(), ReadinessState::Unknown);
    // One URL change gives two signals, the reset and the answer.
    ASSERT_TRUE(orvik::test::spin_until([&] { return seen.size() == 2; }));
    EXPECT_EQ(checker.state(), ReadinessState::Ready);

    server.reply_with({500, "{}"});
    checker.check();
    // The re-check adds exactly one signal, the third in all.
    ASSERT_TRUE(orvik::test::spin_until([&] { return seen.size() == 3; }));
    EXPECT_EQ(checker.state(), ReadinessState::Failed);
    EXPECT_EQ(checker.lastError(), QStringLiteral("The server encountered an error. Please try again later."));

    // An answer for a base URL that has since changed is ignored: the
    // unreachable address's failure must not overwrite the new URL's state.
    server.reply_with({200, kReadyReport});
    // A switch to an unreachable port and straight back: the late failure from the first URL must
    // not replace the Ready state of the second.
    checker.setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
    checker.setBaseUrl(QString::fromStdString(server.base_url()));
    ASSERT_TRUE(orvik::test::spin_until([&] { return checker.state() == ReadinessState::Ready; }));
    // With a predicate that never holds, this only pumps events for 300 ms so the stale answer can
    // arrive.
    orvik::test::spin_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(checker.state(), ReadinessState::Ready);
}

// A valid request that tests change one field at a time. The address is left empty so each test
// supplies its own, and the token carries spaces that must be trimmed before sending.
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
    r.backendUrl = QString::fromStdString(server.base_url()) + "/";
    r.copyToClipboard = true;
    // The clipboard writer returns true, so the outcome's copied flag is expected to be set and
    // the text handed to the writer.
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
    // The token goes out trimmed, after "Bearer ".
    EXPECT_EQ(sent.authorization, "Bearer tok");
    std::vector<std::string> names;
    for (const auto &part : sent.parts)
        names.push_back(part.name);
    // Form fields go in this order, with the audio file last.
    EXPECT_EQ(names, (std::vector<std::string>{"mode", "input_language", "target_language", "source",
                                               "custom_dictionary", "store_history", "file"}));
    // parts[3] is source, a fixed value the request does not carry.
    EXPECT_EQ(sent.parts[3].content, "desktop-browser-fallback");
    // The request holds no file name, only the MIME type, yet the file part is expected as
    // microphone.webm holding the raw bytes.
    EXPECT_EQ(sent.parts.back().filename, "microphone.webm");
    EXPECT_EQ(sent.parts.back().content, "webm-bytes");

    EXPECT_EQ(outcome->text, QStringLiteral("shalom"));
    EXPECT_TRUE(outcome->copied);
    EXPECT_EQ(copied, QStringLiteral("shalom"));
    // The reply's warnings are filtered: "w" is kept, while the blank string and the number 3 are
    // dropped. kFallbackWarning is then appended at the end.
    EXPECT_EQ(outcome->warnings, (QStringList{"w", QString::fromUtf8(kFallbackWarning)}));
    // The detected language " he " comes back trimmed.
    EXPECT_EQ(outcome->detectedLanguage, QStringLiteral("he"));
    // The provider is expected even though the answer names none, so it is set by the client.
    EXPECT_EQ(outcome->provider, QStringLiteral("orvik-backend"));
    ASSERT_TRUE(outcome->privacyReceipt);
    // Receipt keys are turned into camelCase: audio_in_memory_ms is read as audioInMemoryMs, with
    // its value 12.
    EXPECT_EQ(outcome->privacyReceipt->value("audioInMemoryMs").toDouble(), 12.0);
    ASSERT_TRUE(outcome->stageTimings);
    EXPECT_EQ(outcome->stageTimings->sttMs, 5);
    // The non-numeric total_ms "x" reads as 0 instead of failing the answer.
    EXPECT_EQ(outcome->stageTimings->totalMs, 0);
}

TEST(FallbackTranscription, RefusesBadRequestsAndAnswers)
{
    LoopbackServer server;
    QNetworkAccessManager network;
    // Fills in the server's address only when none was set, so cases with a bad address keep
    // theirs.
    const auto send = [&](TranscriptionRequest r, ClipboardWriter clipboard = {}) {
        if (r.backendUrl.isEmpty())
            r.backendUrl = QString::fromStdString(server.base_url());
        return QCoro::waitFor(sendFallbackTranscription(network, r, clipboard, kEnglish));
    };
    // Copies the valid request and applies one change to it.
    const auto with = [](auto change) {
        TranscriptionRequest r = request();
        change(r);
        return r;
    };
    // "exact" is not an accepted mode and "xx" not an accepted language.
    EXPECT_EQ(send(with([](auto &r) { r.mode = "exact"; })).error(), QStringLiteral("invalid transcription mode"));
    EXPECT_EQ(send(with([](auto &r) { r.inputLanguage = "xx"; })).error(), QStringLiteral("invalid input language"));
    EXPECT_EQ(send(with([](auto &r) { r.targetLanguage = " "; })).error(),
              QStringLiteral("targetLanguage must be a non-empty string"));
    EXPECT_EQ(send(with([](auto &r) { r.blob.data.clear(); })).error(), QStringLiteral("audio file must be non-empty"));
    // Address errors use the "http or https" wording, the second-argument form of the normaliser.
    EXPECT_EQ(send(with([](auto &r) { r.backendUrl = "ftp://host"; })).error(),
              QStringLiteral("backendUrl must be an absolute http or https URL"));
    EXPECT_EQ(send(with([](auto &r) { r.backendUrl = "https://u:p@host"; })).error(),
              QStringLiteral("backendUrl must be an absolute http or https URL without credentials"));
    // All six bad requests were refused before anything reached the network.
    EXPECT_TRUE(server.requests().empty());

    // A 413 gets wording about recording length instead of the detail field.
    server.reply_with({413, R"({"detail":"too big"})"});
    EXPECT_EQ(send(request()).error(), QStringLiteral("Audio file is too large. Try a shorter recording."));
    server.reply_with({200, R"([1])"});
    EXPECT_EQ(send(request()).error(), QStringLiteral("transcription response must be an object"));
    server.reply_with({200, R"({"text":5})"});
    EXPECT_EQ(send(request()).error(), QStringLiteral("transcription text must be a string"));
    // A string for warnings is refused, not wrapped into a list.
    server.reply_with({200, R"({"text":"x","warnings":"w"})"});
    EXPECT_EQ(send(request()).error(), QStringLiteral("transcription warnings must be an array"));
    server.reply_with({200, R"({"text":"x"})"});
    // A clipboard writer that returns false fails the whole call, even though the transcription
    // itself arrived.
    EXPECT_EQ(send(with([](auto &r) { r.copyToClipboard = true; }), [](const QString &) { return false; }).error(),
              QStringLiteral("Clipboard write is unavailable"));
}

TEST(SendTranscription, UsesTheNativeCommandWhenThereIsABridge)
{
    orvik::test::FakeBridge bridge;
    // The bridge answers the native command with its own result, including copied false.
    bridge.answer("transcribe_microphone_audio",
                  QJsonObject{{"text", "native"}, {"copied", false}, {"warnings", QJsonArray{"w"}}});
    QNetworkAccessManager network;
    TranscriptionRequest r = request();
    r.backendUrl = "https://orvik.example";
    // With a bridge given, the native command is used; no server runs here, so the answer can only
    // come from the bridge.
    const auto outcome = QCoro::waitFor(sendTranscription(&bridge, network, r, {}, kEnglish));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->text, QStringLiteral("native"));
    // The audio reaches the bridge base64 encoded under audioBase64.
    EXPECT_EQ(bridge.argsOf("transcribe_microphone_audio").first().value("audioBase64").toString(),
              QString::fromLatin1(QByteArray("webm-bytes").toBase64()));

    // A failing native command passes its text through unchanged as the outcome's error.
    bridge.fail("transcribe_microphone_audio", "Transcription failed (503 Service Unavailable)");
    std::optional<TranscriptionOutcome> called;
    // This time the outcome is collected through a continuation, and the event loop is spun until
    // it arrives.
    sendTranscription(&bridge, network, r, {}, kEnglish).then([&](TranscriptionOutcome o) { called = std::move(o); });
    ASSERT_TRUE(orvik::test::spin_until([&] { return called.has_value(); }));
    EXPECT_EQ(called->error(), QStringLiteral("Transcription failed (503 Service Unavailable)"));
}

}  // namespace
