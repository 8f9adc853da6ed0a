// The dictation controller with a scripted microphone and service: the
// flows that must never lose audio or get stuck between states.

#include "tests/support/bridge_helpers.h"
#include "tests/ui/core/dictation/engine_log.h"
#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/media_codecs.h"
#include "ui/core/dictation/chunk_language.h"
#include "ui/core/dictation/chunk_stitcher.h"
#include "ui/core/dictation/dictation_engine.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <coroutine>

using namespace orvik::ui;
using orvik::test::FakeAudioStream;
using orvik::test::tone;

namespace {

// An answer the test gives by hand; the coroutine waiting for it resumes
// at once, as it would on the event loop.
template <typename T> class Later {
public:
    // The awaiter only points here: g++ 12 copies an awaitable that a
    // coroutine names by reference.
    struct Awaiter {
        // The awaiter holds only a raw pointer. The Later stays alive because awaitLater's frame
        // holds the shared_ptr.
        Later *later;
        // If give() already ran, the coroutine doesn't suspend and takes the value at once.
        bool await_ready() const noexcept { return later->value_.has_value(); }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { later->waiting_ = waiting; }
        // Moves the stored answer out to the awaiting coroutine.
        T await_resume() { return std::move(*later->value_); }
    };
    Awaiter operator co_await() { return Awaiter{this}; }

    bool waiting() const { return bool(waiting_); }
    // Stores the value before resuming, so await_resume finds it. If nothing is waiting, the value
    // is kept for a later await to take without suspending.
    void give(T value)
    {
        value_ = std::move(value);
        // Clearing the handle before resume() makes waiting() false during and after the resumed
        // code. This matters because that code may await again or end the test.
        if (auto waiting = std::exchange(waiting_, {}))
            waiting.resume();
    }

private:
    std::optional<T> value_;
    std::coroutine_handle<> waiting_;
};

// Takes the shared_ptr by value so the Later outlives the test's copy for as long as the coroutine
// is suspended.
template <typename T> QCoro::Task<T> awaitLater(std::shared_ptr<Later<T>> later)
{
    co_return co_await *later;
}

// Wires DictationServices to fakes the test controls. Each transcribe call records its request and
// appends a fresh Later at the same index. So `requests[i]` is always answered by `answer(i)` or
// `fail(i)`, numbered across every session in one test.
struct EngineFixture : ::testing::Test {
    // A QPointer becomes null once the stream is destroyed. The first test uses this to check that
    // the microphone was released.
    QPointer<FakeAudioStream> mic;
    std::vector<TranscriptionRequest> requests;
    // Uploads stay suspended until the test gives a value, so a test fully controls timing and
    // order.
    std::vector<std::shared_ptr<Later<TranscriptionOutcome>>> pending;  // answered by the test
    // Runs inside openMicrophone before any stream exists, while the engine's start is still in
    // flight.
    std::function<void()> whileOpening;
    // When set, openMicrophone fails with this text and creates no stream, so `mic` stays null.
    std::optional<QString> micError;
    std::unique_ptr<DictationEngine> engine;
    std::unique_ptr<orvik::test::EngineLog> log;  // what the engine announced

    EngineFixture()
    {
        // The whole-file recorder encodes as it goes only once the codec
        // module is in; the app loads it on the first recording.
        const auto &codecs = loadMediaCodecs();
        // A failed load is reported with its error text, but construction continues.
        EXPECT_TRUE(codecs) << codecs.error().toStdString();
        DictationServices services;
        services.openMicrophone = [this]() -> std::expected<std::unique_ptr<AudioStream>, QString> {
            if (whileOpening)
                whileOpening();
            if (micError)
                return std::unexpected(*micError);
            // The fake runs at 48000 Hz, so tests feed 48000 × n samples for n seconds of audio.
            auto stream = std::make_unique<FakeAudioStream>(48000);
            mic = stream.get();
            return std::unique_ptr<AudioStream>(std::move(stream));
        };
        services.transcribe = [this](TranscriptionRequest r) {
            requests.push_back(r);
            // emplace_back returns the new shared_ptr, and awaitLater keeps its own copy alive in
            // the coroutine frame.
            return awaitLater(pending.emplace_back(std::make_shared<Later<TranscriptionOutcome>>()));
        };
        // Joins the terms with ", ". With the single term "Orvik", the upload's customDictionary
        // is just "Orvik".
        services.dictionaryPrompt = [](const QStringList &terms) { return terms.join(QStringLiteral(", ")); };
        // Detected languages are settled only into these codes, and
        // ADetectedLanguageSettlesTheFollowingChunks needs "he" among them.
        services.inputLanguages = {"auto", "en", "he", "ru"};
        engine = std::make_unique<DictationEngine>(services);
        // The log is built after the engine because it connects to the engine's signals.
        log = std::make_unique<orvik::test::EngineLog>(*engine);
    }
    // Resetting the log first drops its connections. The engine then goes, and only after that are
    // the still-waiting uploads answered with an error, so their coroutines resume with no engine
    // left.
    ~EngineFixture() override
    {
        // Uploads still on their way answer an engine that is gone.
        log.reset();
        engine.reset();
        for (const auto &later : pending) {
            // Later::waiting() is only true while a coroutine is suspended on that Later. Ones
            // answered during the test are skipped.
            if (later->waiting())
                later->give(std::unexpected(QStringLiteral("the test is over")));
        }
    }

    // The defaults are toggle mode, whole-recording uploads, auto input language and the single
    // dictionary term "Orvik".
    DictationStartContext startContext(bool streaming = false, const QString &behavior = "toggle")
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
        c.streaming = streaming;
        c.hotkeyBehavior = behavior;
        c.silenceSensitivity = "medium";
        return c;
    }
    DictationStopContext stopContext()
    {
        DictationStopContext c;
        c.mode = "clean";
        c.outputLanguage = "en";
        return c;
    }
    void answer(std::size_t i, const QString &text, const QString &detected = {})
    {
        TranscriptionResult r;
        r.text = text;
        r.provider = "local";
        // detectedLanguage stays unset unless a name is passed, so a chunk without a detection
        // doesn't settle the language.
        if (!detected.isEmpty())
            r.detectedLanguage = detected;
        // at() throws for an index the engine never uploaded, so answering a request that was
        // never made fails loudly.
        pending.at(i)->give(r);
    }
    void fail(std::size_t i, const QString &error) { pending.at(i)->give(std::unexpected(error)); }
    // Runs one pass of posted events. The first test needs this before the released stream is
    // gone.
    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(EngineFixture, WholeRecordingIsUploadedOnceAndDelivered)
{
    engine->start(startContext());
    ASSERT_TRUE(log->active);
    EXPECT_EQ(log->permissions, QStringList{"granted"});
    EXPECT_EQ(log->statuses.last(), QStringLiteral("Recording... speak now"));
    // 48000 × 2 samples is two seconds at the fake stream's rate, enough to exceed the minimum
    // upload size.
    mic->feed(tone(48000 * 2, -20));
    engine->stop(stopContext());
    ASSERT_EQ(requests.size(), 1u);
    const auto &r = requests[0];
    EXPECT_EQ(r.blob.mimeType, QStringLiteral("audio/webm;codecs=opus"));
    EXPECT_GT(r.blob.data.size(), DictationEngine::kMinimumUpload);
    EXPECT_EQ(r.mode, QStringLiteral("clean"));
    EXPECT_EQ(r.customDictionary, QStringLiteral("Orvik"));
    EXPECT_FALSE(r.copyToClipboard) << "only the clipboard behaviour copies in the upload";
    EXPECT_EQ(log->statuses.last(), QStringLiteral("Transcribing..."));
    // The session stays active until the upload is answered, and only then does recordingEnded
    // fire.
    EXPECT_TRUE(log->active) << "finishing still counts as recording";

    // give() resumes the engine's coroutine synchronously, so the result is visible on the next
    // line without processing events.
    answer(0, "hello world");
    ASSERT_EQ(log->results.size(), 1u);
    EXPECT_EQ(log->results[0].text, QStringLiteral("hello world"));
    EXPECT_TRUE(log->results[0].endToEndMs.has_value());
    EXPECT_FALSE(log->active);
    // A successful answer discards the kept audio, so there is nothing left to retry.
    EXPECT_FALSE(engine->canRetryLastCapture());
    settle();
    EXPECT_TRUE(mic.isNull()) << "the microphone is released";
}

TEST_F(EngineFixture, EveryStepIsAnnouncedInOrder)
{
    engine->start(startContext());
    mic->feed(tone(48000, -20));
    engine->stop(stopContext());
    answer(0, "whole");
    EXPECT_EQ(log->sequence, (QStringList{"status", "permission", "reset", "started", "status", "stopped", "status",
                                          "result", "ended"}));

    log->sequence.clear();
    // The first session used upload 0, so this streaming session's chunks are uploads 1 and 2, and
    // the remainder sent at stop is upload 3.
    engine->start(startContext(true));
    // 6 s plus one extra 4096-sample block gives two full 3 s chunks.
    mic->feed(tone(48000 * 6 + 4096, -20), 4096);  // two chunks
    answer(1, "one");
    answer(2, "two");
    engine->stop(stopContext());
    answer(3, "three");
    EXPECT_EQ(log->sequence, (QStringList{"status", "permission", "reset", "started", "status", "partial", "partial",
                                          "stopped", "status", "partial", "chunk", "chunk", "result", "ended"}));
    // The chunks are joined in speaking order with single spaces.
    EXPECT_EQ(log->results.back().text, QStringLiteral("one two three"));
}

TEST_F(EngineFixture, ATooShortRecordingIsNeverUploaded)
{
    engine->start(startContext());
    // Stopping with no audio fed gives a recording below the upload minimum.
    engine->stop(stopContext());
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(log->statuses.last(), QStringLiteral("Recording was too short — start, speak, then stop."));
    EXPECT_EQ(log->noResults, 1);
    EXPECT_EQ(log->ended, 1);
}

TEST_F(EngineFixture, AFailedUploadKeepsTheAudioForARetryOfTheSameBlob)
{
    engine->start(startContext());
    mic->feed(tone(48000, -20));
    engine->stop(stopContext());
    // The error kind is "transcription", and the recorded blob is kept.
    fail(0, "Transcription failed (503 Service Unavailable)");
    ASSERT_EQ(log->errors.size(), 1);
    EXPECT_EQ(log->errors[0].second, QStringLiteral("transcription"));
    ASSERT_TRUE(engine->canRetryLastCapture());

    std::optional<bool> retried;
    // The retry sends the same bytes as upload 1. Its task yields true only once that upload is
    // answered.
    engine->retryLastCapture().then([&](bool ok) { retried = ok; });
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].blob.data, requests[0].blob.data);
    answer(1, "second time lucky");
    EXPECT_EQ(retried, true);
    EXPECT_FALSE(engine->canRetryLastCapture());
    EXPECT_EQ(log->results.back().text, QStringLiteral("second time lucky"));
}

TEST_F(EngineFixture, MicrophoneRefusalReportsAndNeverStarts)
{
    micError = QStringLiteral("Permission denied");
    engine->start(startContext());
    EXPECT_FALSE(log->active);
    EXPECT_EQ(log->permissions, QStringList{"denied"});
    ASSERT_EQ(log->errors.size(), 1);
    EXPECT_EQ(log->errors[0], qMakePair(QStringLiteral("Permission denied"), QStringLiteral("microphone")));
    // The failed open leaves no start in flight, so a later hotkey isn't treated as mid-start.
    EXPECT_FALSE(engine->isStartInFlight());
}

TEST_F(EngineFixture, AHoldReleasedWhileTheMicrophoneOpensStopsRightAfterTheStart)
{
    // Stands in for the window, which stops the engine whenever it emits stopRequested.
    QObject::connect(engine.get(), &DictationEngine::stopRequested, [this] { engine->stop(stopContext()); });
    whileOpening = [this] {
        EXPECT_TRUE(engine->isStartInFlight());
        // Releasing a hold key while not active but with a start in flight maps to
        // ArmPendingHoldStop, as the table test also shows.
        EXPECT_EQ(hotkeyAction("hold", "released", log->active, engine->isStartInFlight()),
                  HotkeyAction::ArmPendingHoldStop);
        // Armed while openMicrophone runs, the stop fires once the start completes: stopRequested
        // is emitted once and the session is stopped once.
        engine->armPendingHoldStop();
    };
    engine->start(startContext(false, "hold"));
    EXPECT_EQ(log->stopsRequested, 1);
    EXPECT_EQ(log->stopped, 1);
}

TEST_F(EngineFixture, AReadinessGateRefusalOnlySetsItsText)
{
    auto context = startContext();
    context.readinessGate = [] { return std::optional<QString>(QStringLiteral("Log in to start dictating.")); };
    engine->start(context);
    // The gate's text is the only status. There is no permission check and no start.
    EXPECT_EQ(log->statuses, QStringList{"Log in to start dictating."});
    EXPECT_FALSE(log->active);
}

TEST_F(EngineFixture, StreamedChunksAreStitchedInSpeakingOrder)
{
    engine->start(startContext(true));
    EXPECT_EQ(log->statuses.last(), QStringLiteral("Streaming… speak now"));
    // 9 s plus one block yields three 3 s chunks. The extra block lets the last chunk's samples
    // arrive in full.
    mic->feed(tone(48000 * 9 + 4096, -20), 4096);  // whole processing blocks reach the chunker
    ASSERT_EQ(requests.size(), 3u);
    for (const auto &r : requests) {
        EXPECT_EQ(r.blob.mimeType, QStringLiteral("audio/wav"));
        EXPECT_EQ(r.mode, QStringLiteral("transcribe_only"));
        // Chunks are sent as raw WAV, transcribe-only, and kept out of history.
        EXPECT_FALSE(r.storeHistory);
    }
    answer(1, "two");
    answer(2, "three");
    // Answered in the order 2, 3, 1, the partial text still follows speaking order.
    answer(0, "one");
    EXPECT_EQ(log->partials.last(), QStringLiteral("one two three"));
    engine->stop(stopContext());
    ASSERT_EQ(requests.size(), 4u) << "the short remainder goes up as well";
    // An empty remainder adds nothing to the stitched text.
    answer(3, "");
    ASSERT_EQ(log->results.size(), 1u);
    EXPECT_EQ(log->results[0].text, QStringLiteral("one two three"));
    EXPECT_FALSE(log->active);
}

TEST_F(EngineFixture, AFailedChunkLeavesTheOthersAndANote)
{
    engine->start(startContext(true));
    // 12 s plus one block gives four chunks, uploads 0 to 3. The stop remainder becomes upload 4.
    mic->feed(tone(48000 * 12 + 4096, -20), 4096);
    ASSERT_EQ(requests.size(), 4u);
    answer(0, "one");
    fail(1, "Transcription failed (429 Too Many Requests)");
    answer(2, "three");
    answer(3, "four");
    engine->stop(stopContext());
    answer(4, "");
    ASSERT_EQ(log->results.size(), 1u);
    // The failed second chunk is left out of the text, and the others keep their order.
    EXPECT_EQ(log->results[0].text, QStringLiteral("one three four"));
    EXPECT_EQ(log->results[0].warnings.last(),
              QStringLiteral("1 audio segment failed to transcribe (provider error or rate limit) — that part of your "
                             "dictation is missing. Try again, or switch the transcription model in Settings."));
    // Diagnostics number chunks from 1, so upload index 1 appears as "chunk #2".
    EXPECT_TRUE(log->diagnostics.contains("chunk #2 FAILED: Transcription failed (429 Too Many Requests)"));
}

TEST_F(EngineFixture, TheLastShortChunkIsSentWhenTheUserStops)
{
    engine->start(startContext(true));
    // 4 s yields one full 3 s chunk, leaving 1 s for stop to send.
    mic->feed(tone(48000 * 4, -20), 4096);
    ASSERT_EQ(requests.size(), 1u);
    answer(0, "first");
    engine->stop(stopContext());
    ASSERT_EQ(requests.size(), 2u) << "the second after the last full chunk is uploaded too";
    // One second at 16 kHz mono in 16-bit samples is 16000 × 2 = 32000 bytes. The 44-byte WAV
    // header brings it to 32044.
    EXPECT_EQ(requests[1].blob.data.size(), 44 + 16000 * 2);
    EXPECT_TRUE(log->results.empty()) << "stop waits for every chunk";
    answer(1, "tail");
    ASSERT_EQ(log->results.size(), 1u);
    EXPECT_EQ(log->results[0].text, QStringLiteral("first tail"));
}

TEST_F(EngineFixture, ADetectedLanguageSettlesTheFollowingChunks)
{
    engine->start(startContext(true));
    mic->feed(tone(48000 * 3 + 4096, -20), 4096);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].inputLanguage, QStringLiteral("auto"));
    // 120 Hebrew letters with the detection "Hebrew" settle the input language to "he" for the
    // chunks that follow.
    answer(0, QString(120, QChar(0x05D0)), "Hebrew");
    mic->feed(tone(48000 * 3, -20), 4096);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].inputLanguage, QStringLiteral("he"));
    // The next prompt is the dictionary, a space, and the last 80 of the 120 letters, the length
    // chunkPrompt keeps for Hebrew.
    EXPECT_EQ(requests[1].customDictionary, QStringLiteral("Orvik ") + QString(80, QChar(0x05D0)));
}

TEST_F(EngineFixture, StreamedSilenceEndsAsNoSpeech)
{
    engine->start(startContext(true));
    // All-zero samples are pure silence, so no chunk is ever uploaded.
    mic->feed(std::vector<float>(48000 * 4, 0.0f));
    engine->stop(stopContext());
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(log->statuses.last(), QStringLiteral("No speech detected."));
    EXPECT_EQ(log->noResults, 1);
}

TEST(HotkeyBehaviour, PressAndReleaseFollowTheBehaviour)
{
    using enum HotkeyAction;
    // Each row gives the hotkey behaviour, the key payload, the active and in-flight states, and
    // the expected action.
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
    // With 700 Latin characters, "en" keeps the last 600, "ru" 80, and "auto" 200. Auto with
    // Hebrew script keeps 80.
    EXPECT_EQ(chunkPrompt("dict", latin, "en"), QStringLiteral("dict ") + latin.right(600));
    EXPECT_EQ(chunkPrompt("dict", latin, "ru"), QStringLiteral("dict ") + latin.right(80));
    EXPECT_EQ(chunkPrompt("dict", latin, "auto"), QStringLiteral("dict ") + latin.right(200));
    EXPECT_EQ(chunkPrompt("dict", hebrew, "auto"), QStringLiteral("dict ") + hebrew.right(80));
    // Here "he" keeps 80 characters of context, so the whole prompt is cut to its last 80 + 100 =
    // 180 characters.
    EXPECT_EQ(chunkPrompt(QString(500, 'd'), latin, "he").size(), 180) << "cut to its last L + 100";
    // An empty dictionary and empty context give an empty string, not a lone space.
    EXPECT_EQ(chunkPrompt("", "", "en"), QString());
}

TEST(ChunkRules, LanguageSettlesFromNamesOrScript)
{
    const QStringList inputs{"auto", "en", "he", "ru", "es"};
    // Names are trimmed and mapped to a code, here " Spanish " to "es".
    EXPECT_EQ(settleChunkLanguage(" Spanish ", "", inputs), QStringLiteral("es"));
    EXPECT_EQ(settleChunkLanguage("ja", "", inputs), std::nullopt) << "not an input language";
    // "auto" gives no answer by itself, so the text's script decides: Cyrillic settles to "ru".
    EXPECT_EQ(settleChunkLanguage("auto", QString::fromUtf8("привет мир"), inputs), QStringLiteral("ru"));
    EXPECT_EQ(settleChunkLanguage(std::nullopt, QString::fromUtf8("שלום hi"), inputs), QStringLiteral("he"));
    EXPECT_EQ(settleChunkLanguage(std::nullopt, "123 !!", inputs), std::nullopt);
    // Two Cyrillic letters and two Hebrew letters tie.
    EXPECT_EQ(settleChunkLanguage(std::nullopt, QString::fromUtf8("ab вг שד"), inputs), QStringLiteral("he"))
        << "ties go to Hebrew first";
}

TEST(ChunkStitcherRules, AppendModeTidiesBlanksAndReplaceModeKeepsTheLast)
{
    std::vector<std::shared_ptr<Later<std::optional<QString>>>> calls;
    // Each add() starts one call. A nullopt answer stands for a chunk that failed.
    const auto transcribe = [&](QByteArray, QString, int) {
        return awaitLater(calls.emplace_back(std::make_shared<Later<std::optional<QString>>>()));
    };
    ChunkStitcher append(ChunkStitcher::Mode::Append, transcribe, {});
    for (int i = 0; i < 3; ++i)
        append.add("x");
    // Append mode trims each answer and collapses runs of spaces, and the failed second chunk is
    // dropped. The result is "line one" + "two words".
    calls[0]->give(QStringLiteral(" line one  \n  "));
    calls[1]->give(std::nullopt);
    std::optional<QString> final;
    // finalize() completes only when every queued chunk has answered.
    append.finalize().then([&](const QString &t) { final = t; });
    EXPECT_FALSE(final) << "the final text waits for every chunk";
    calls[2]->give(QStringLiteral("two  words "));
    EXPECT_EQ(final, QStringLiteral("line one two words"));

    calls.clear();
    ChunkStitcher replace(ChunkStitcher::Mode::Replace, transcribe, {});
    replace.add("a");
    replace.add("b");
    calls[0]->give(QStringLiteral("first"));
    calls[1]->give(QStringLiteral("  "));
    // In Replace mode a blank answer doesn't overwrite the last text, so "first" remains.
    EXPECT_EQ(replace.stitchedText(), QStringLiteral("first"));
}

}  // namespace
