// The dictation controller with a scripted microphone and service: the
// flows that must never lose audio or get stuck between states.

#include "tests/support/bridge_helpers.h"
#include "tests/ui/core/dictation/recording_host.h"
#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/media_codecs.h"
#include "ui/core/dictation/chunk_language.h"
#include "ui/core/dictation/chunk_stitcher.h"
#include "ui/core/dictation/dictation_engine.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::FakeAudioStream;
using orvik::test::tone;

namespace {

using Host = orvik::test::RecordingHost;

struct EngineFixture : ::testing::Test {
    Host host;
    QPointer<FakeAudioStream> mic;
    std::vector<TranscriptionRequest> requests;
    std::vector<TranscriptionCallback> pending;  // answered by the test
    std::function<void()> whileOpening;
    std::optional<QString> micError;
    std::vector<DictationResult> results;
    std::unique_ptr<DictationEngine> engine;

    EngineFixture()
    {
        // The whole-file recorder encodes as it goes only once the codec
        // module is in; the app loads it on the first recording.
        const auto &codecs = loadMediaCodecs();
        EXPECT_TRUE(codecs) << codecs.error().toStdString();
        DictationServices services;
        services.openMicrophone = [this]() -> std::expected<std::unique_ptr<AudioStream>, QString> {
            if (whileOpening)
                whileOpening();
            if (micError)
                return std::unexpected(*micError);
            auto stream = std::make_unique<FakeAudioStream>(48000);
            mic = stream.get();
            return std::unique_ptr<AudioStream>(std::move(stream));
        };
        services.transcribe = [this](const TranscriptionRequest &r, TranscriptionCallback done) {
            requests.push_back(r);
            pending.push_back(std::move(done));
        };
        services.dictionaryPrompt = [](const QStringList &terms) { return terms.join(QStringLiteral(", ")); };
        services.inputLanguages = {"auto", "en", "he", "ru"};
        engine = std::make_unique<DictationEngine>(host, services);
    }

    DictationStartContext startContext()
    {
        DictationStartContext c;
        c.dictionaryTerms = {"Orvik"};
        c.inputLanguage = "auto";
        c.outputLanguage = "en";
        c.backendUrl = "http://127.0.0.1:8787";
        c.authToken = "token";
        c.transcriptionModel = "auto";
        c.mode = "clean";
        c.autoCopy = true;
        c.pasteBehavior = "direct";
        c.onResult = [this](const DictationResult &r) { results.push_back(r); };
        return c;
    }
    DictationStopContext stopContext()
    {
        DictationStopContext c;
        c.mode = "clean";
        c.outputLanguage = "en";
        c.onResult = [this](const DictationResult &r) { results.push_back(r); };
        return c;
    }
    void answer(std::size_t i, const QString &text, const QString &detected = {})
    {
        TranscriptionResult r;
        r.text = text;
        r.provider = "local";
        if (!detected.isEmpty())
            r.detectedLanguage = detected;
        auto done = std::exchange(pending.at(i), nullptr);
        done(r);
    }
    void fail(std::size_t i, const QString &error) { std::exchange(pending.at(i), nullptr)(std::unexpected(error)); }
    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(EngineFixture, WholeRecordingIsUploadedOnceAndDelivered)
{
    engine->start(startContext());
    ASSERT_TRUE(host.active);
    EXPECT_EQ(host.permissions, QStringList{"granted"});
    EXPECT_EQ(host.statuses.last(), QStringLiteral("Recording... speak now"));
    mic->feed(tone(48000 * 2, -20));
    engine->stop(stopContext());
    ASSERT_EQ(requests.size(), 1u);
    const auto &r = requests[0];
    EXPECT_EQ(r.blob.mimeType, QStringLiteral("audio/webm;codecs=opus"));
    EXPECT_GT(r.blob.data.size(), DictationEngine::kMinimumUpload);
    EXPECT_EQ(r.mode, QStringLiteral("clean"));
    EXPECT_EQ(r.customDictionary, QStringLiteral("Orvik"));
    EXPECT_FALSE(r.copyToClipboard) << "only the clipboard behaviour copies in the upload";
    EXPECT_EQ(host.statuses.last(), QStringLiteral("Transcribing..."));
    EXPECT_TRUE(host.active) << "finishing still counts as recording";

    answer(0, "hello world");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text, QStringLiteral("hello world"));
    EXPECT_TRUE(results[0].endToEndMs.has_value());
    EXPECT_FALSE(host.active);
    EXPECT_FALSE(engine->canRetryLastCapture());
    settle();
    EXPECT_TRUE(mic.isNull()) << "the microphone is released";
}

TEST_F(EngineFixture, ATooShortRecordingIsNeverUploaded)
{
    engine->start(startContext());
    engine->stop(stopContext());
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(host.statuses.last(), QStringLiteral("Recording was too short — start, speak, then stop."));
    EXPECT_EQ(host.noResults, 1);
    EXPECT_EQ(host.ended, 1);
}

TEST_F(EngineFixture, AFailedUploadKeepsTheAudioForARetryOfTheSameBlob)
{
    engine->start(startContext());
    mic->feed(tone(48000, -20));
    engine->stop(stopContext());
    fail(0, "Transcription failed (503 Service Unavailable)");
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_EQ(host.errors[0].second, QStringLiteral("transcription"));
    ASSERT_TRUE(engine->canRetryLastCapture());

    std::optional<bool> retried;
    engine->retryLastCapture([&](bool ok) { retried = ok; });
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].blob.data, requests[0].blob.data);
    answer(1, "second time lucky");
    EXPECT_EQ(retried, true);
    EXPECT_FALSE(engine->canRetryLastCapture());
    EXPECT_EQ(results.back().text, QStringLiteral("second time lucky"));
}

TEST_F(EngineFixture, MicrophoneRefusalReportsAndNeverStarts)
{
    micError = QStringLiteral("Permission denied");
    engine->start(startContext());
    EXPECT_FALSE(host.active);
    EXPECT_EQ(host.permissions, QStringList{"denied"});
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_EQ(host.errors[0], qMakePair(QStringLiteral("Permission denied"), QStringLiteral("microphone")));
    EXPECT_FALSE(engine->isStartInFlight());
}

TEST_F(EngineFixture, AHoldReleasedWhileTheMicrophoneOpensStopsRightAfterTheStart)
{
    host.behavior = "hold";
    host.onRequestStop = [this] { engine->stop(stopContext()); };
    whileOpening = [this] {
        EXPECT_TRUE(engine->isStartInFlight());
        EXPECT_EQ(hotkeyAction("hold", "released", host.active, engine->isStartInFlight()),
                  HotkeyAction::ArmPendingHoldStop);
        engine->armPendingHoldStop();
    };
    engine->start(startContext());
    EXPECT_EQ(host.stopsRequested, 1);
    EXPECT_EQ(host.stopped, 1);
}

TEST_F(EngineFixture, AReadinessGateRefusalOnlySetsItsText)
{
    auto context = startContext();
    context.readinessGate = [] { return std::optional<QString>(QStringLiteral("Log in to start dictating.")); };
    engine->start(context);
    EXPECT_EQ(host.statuses, QStringList{"Log in to start dictating."});
    EXPECT_FALSE(host.active);
}

TEST_F(EngineFixture, StreamedChunksAreStitchedInSpeakingOrder)
{
    host.streaming = true;
    engine->start(startContext());
    EXPECT_EQ(host.statuses.last(), QStringLiteral("Streaming… speak now"));
    mic->feed(tone(48000 * 9 + 4096, -20), 4096);  // whole processing blocks reach the chunker
    ASSERT_EQ(requests.size(), 3u);
    for (const auto &r : requests) {
        EXPECT_EQ(r.blob.mimeType, QStringLiteral("audio/wav"));
        EXPECT_EQ(r.mode, QStringLiteral("transcribe_only"));
        EXPECT_FALSE(r.storeHistory);
    }
    answer(1, "two");
    answer(2, "three");
    answer(0, "one");
    EXPECT_EQ(host.partials.last(), QStringLiteral("one two three"));
    engine->stop(stopContext());
    ASSERT_EQ(requests.size(), 4u) << "the short remainder goes up as well";
    answer(3, "");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text, QStringLiteral("one two three"));
    EXPECT_FALSE(host.active);
}

TEST_F(EngineFixture, AFailedChunkLeavesTheOthersAndANote)
{
    host.streaming = true;
    engine->start(startContext());
    mic->feed(tone(48000 * 12 + 4096, -20), 4096);
    ASSERT_EQ(requests.size(), 4u);
    answer(0, "one");
    fail(1, "Transcription failed (429 Too Many Requests)");
    answer(2, "three");
    answer(3, "four");
    engine->stop(stopContext());
    answer(4, "");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text, QStringLiteral("one three four"));
    EXPECT_EQ(results[0].warnings.last(),
              QStringLiteral("1 audio segment failed to transcribe (provider error or rate limit) — that part of your "
                             "dictation is missing. Try again, or switch the transcription model in Settings."));
    EXPECT_TRUE(host.diagnostics.contains("chunk #2 FAILED: Transcription failed (429 Too Many Requests)"));
}

TEST_F(EngineFixture, TheLastShortChunkIsSentWhenTheUserStops)
{
    host.streaming = true;
    engine->start(startContext());
    mic->feed(tone(48000 * 4, -20), 4096);
    ASSERT_EQ(requests.size(), 1u);
    answer(0, "first");
    engine->stop(stopContext());
    ASSERT_EQ(requests.size(), 2u) << "the second after the last full chunk is uploaded too";
    EXPECT_EQ(requests[1].blob.data.size(), 44 + 16000 * 2);
    EXPECT_TRUE(results.empty()) << "stop waits for every chunk";
    answer(1, "tail");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text, QStringLiteral("first tail"));
}

TEST_F(EngineFixture, ADetectedLanguageSettlesTheFollowingChunks)
{
    host.streaming = true;
    engine->start(startContext());
    mic->feed(tone(48000 * 3 + 4096, -20), 4096);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].inputLanguage, QStringLiteral("auto"));
    answer(0, QString(120, QChar(0x05D0)), "Hebrew");
    mic->feed(tone(48000 * 3, -20), 4096);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].inputLanguage, QStringLiteral("he"));
    EXPECT_EQ(requests[1].customDictionary, QStringLiteral("Orvik ") + QString(80, QChar(0x05D0)));
}

TEST_F(EngineFixture, StreamedSilenceEndsAsNoSpeech)
{
    host.streaming = true;
    engine->start(startContext());
    mic->feed(std::vector<float>(48000 * 4, 0.0f));
    engine->stop(stopContext());
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(host.statuses.last(), QStringLiteral("No speech detected."));
    EXPECT_EQ(host.noResults, 1);
}

TEST(HotkeyBehaviour, PressAndReleaseFollowTheBehaviour)
{
    using enum HotkeyAction;
    const struct {
        const char *behavior, *payload;
        bool active, inFlight;
        HotkeyAction action;
    } cases[] = {
        {"toggle", "pressed", false, false, Start}, {"toggle", "pressed", true, false, Stop},
        {"toggle", "released", true, false, None},  {"auto_stop", "pressed", true, false, Stop},
        {"hold", "pressed", false, false, Start},   {"hold", "pressed", true, false, None},
        {"hold", "released", true, false, Stop},    {"hold", "released", false, true, ArmPendingHoldStop},
        {"hold", "released", false, false, None},   {"toggle", "bogus", false, false, None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hotkeyAction(c.behavior, c.payload, c.active, c.inFlight), c.action) << c.behavior << c.payload;
}

TEST(ChunkRules, PromptLengthFollowsTheLanguage)
{
    const QString latin(700, QLatin1Char('a'));
    const QString hebrew(300, QChar(0x05D0));
    EXPECT_EQ(chunkPrompt("dict", latin, "en"), QStringLiteral("dict ") + latin.right(600));
    EXPECT_EQ(chunkPrompt("dict", latin, "ru"), QStringLiteral("dict ") + latin.right(80));
    EXPECT_EQ(chunkPrompt("dict", latin, "auto"), QStringLiteral("dict ") + latin.right(200));
    EXPECT_EQ(chunkPrompt("dict", hebrew, "auto"), QStringLiteral("dict ") + hebrew.right(80));
    EXPECT_EQ(chunkPrompt(QString(500, 'd'), latin, "he").size(), 180) << "cut to its last L + 100";
    EXPECT_EQ(chunkPrompt("", "", "en"), QString());
}

TEST(ChunkRules, LanguageSettlesFromNamesOrScript)
{
    const QStringList inputs{"auto", "en", "he", "ru", "es"};
    EXPECT_EQ(settleChunkLanguage(" Spanish ", "", inputs), QStringLiteral("es"));
    EXPECT_EQ(settleChunkLanguage("ja", "", inputs), std::nullopt) << "not an input language";
    EXPECT_EQ(settleChunkLanguage("auto", QString::fromUtf8("привет мир"), inputs), QStringLiteral("ru"));
    EXPECT_EQ(settleChunkLanguage(std::nullopt, QString::fromUtf8("שלום hi"), inputs), QStringLiteral("he"));
    EXPECT_EQ(settleChunkLanguage(std::nullopt, "123 !!", inputs), std::nullopt);
    EXPECT_EQ(settleChunkLanguage(std::nullopt, QString::fromUtf8("ab вг שד"), inputs), QStringLiteral("he"))
        << "ties go to Hebrew first";
}

TEST(ChunkStitcherRules, AppendModeTidiesBlanksAndReplaceModeKeepsTheLast)
{
    std::vector<ChunkStitcher::Done> calls;
    ChunkStitcher append(
        ChunkStitcher::Mode::Append,
        [&](const QByteArray &, const QString &, int, ChunkStitcher::Done d) { calls.push_back(std::move(d)); }, {});
    for (int i = 0; i < 3; ++i)
        append.add("x");
    calls[0](QStringLiteral(" line one  \n  "));
    calls[1](std::nullopt);
    calls[2](QStringLiteral("two  words "));
    QString final;
    append.finalize([&](const QString &t) { final = t; });
    EXPECT_EQ(final, QStringLiteral("line one two words"));

    calls.clear();
    ChunkStitcher replace(
        ChunkStitcher::Mode::Replace,
        [&](const QByteArray &, const QString &, int, ChunkStitcher::Done d) { calls.push_back(std::move(d)); }, {});
    replace.add("a");
    replace.add("b");
    calls[0](QStringLiteral("first"));
    calls[1](QStringLiteral("  "));
    EXPECT_EQ(replace.stitchedText(), QStringLiteral("first"));
}

}  // namespace
