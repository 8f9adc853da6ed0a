// One Compose recording: what ends it (a pause of 1.5 s, 60 s at the latest,
// the caller), what is sent for transcription, and each way it fails.

#include "compose_fixture.h"
#include "tests/support/qt_printers.h"
#include "ui/core/audio/pcm_conversion.h"
#include "ui/core/dictation/dictionary_prompt.h"
#include "ui/features/compose/compose_operations.h"

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::ScriptedInput;
using orvik::test::transcript;

namespace {

// Bundles the scripted input with a recorder wired to it, so each failure case below can build its
// own; input is declared first because members are initialised in declaration order and the
// recorder's initialiser calls input's opener, transcriber and options.
struct RecordingRig {
    // Starts a recording; its outcome lands in `outcome`.
    void start(TranscriptionRequest request = {})
    {
        // Cleared so an outcome left by an earlier recording cannot satisfy the has_value checks
        // that follow.
        outcome.reset();
        // The coroutine is started and not awaited: QCoro tasks run eagerly up to their first
        // suspension, and the outcome is written later from inside speak, pause, stop or cancel;
        // the references point at rig members, so the rig must outlive the recording.
        [](ComposeRecorder &r, TranscriptionRequest req, std::optional<ComposeRecordingOutcome> &out) -> QCoro::Task<> {
            out = co_await r.record(std::move(req));
        }(recorder, std::move(request), outcome);
    }

    ScriptedInput input;
    ComposeRecorder recorder{input.opener(), input.transcriber(), input.options()};
    std::optional<ComposeRecordingOutcome> outcome;
};

// Gives each TEST_F a fresh rig through gtest's per-test fixture construction.
class ComposeRecorderTest : public ::testing::Test, public RecordingRig {};

TEST_F(ComposeRecorderTest, APauseOfOneAndAHalfSecondsEndsTheRecordingAndTheHeardWindowIsTranscribed)
{
    input.answer(transcript(QStringLiteral("the budget is over")));
    TranscriptionRequest request;
    request.mode = QStringLiteral("transcribe_only");
    request.customDictionary = QStringLiteral("Dana");
    start(request);
    ASSERT_TRUE(recorder.isListening());
    input.speak(2000);
    // 1400 ms of silence is under the 1.5 s end rule, so listening must go on; the next 200 ms
    // takes the pause to 1600 ms and ends it.
    input.pause(1400);
    EXPECT_TRUE(recorder.isListening()) << "ended before the pause was long enough";
    input.pause(200);
    EXPECT_FALSE(recorder.isListening());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, ComposeRecordingOutcome(QStringLiteral("the budget is over")));

    // Exactly one request is expected: the pause must end the recording once and send a single
    // window.
    ASSERT_EQ(input.requests().size(), 1);
    const TranscriptionRequest &sent = input.requests().first();
    EXPECT_EQ(sent.blob.mimeType, QStringLiteral("audio/wav"));
    // The window goes out as WAV, whose header begins with RIFF; the size check below adds that
    // 44-byte header to 16 kHz 16-bit samples.
    EXPECT_TRUE(sent.blob.data.startsWith("RIFF"));
    // 3.6 s at 16 kHz, 16 bits: the speech and the pause that ended it.
    EXPECT_NEAR(sent.blob.data.size(), 44 + 3.6 * 16000 * 2, 16000 * 2 * 0.3);
    // The caller's mode and dictionary pass through to the request unchanged.
    EXPECT_EQ(sent.mode, request.mode);
    EXPECT_EQ(sent.customDictionary, request.customDictionary);
}

TEST_F(ComposeRecorderTest, SixtySecondsOfSpeechEndTheRecordingAndOnlyTheLatestWindowIsSent)
{
    start();
    // 59.9 s of speech stays under the 60 s cap; 200 ms more crosses it, and the test expects
    // listening to stop with no pause at all.
    input.speak(59'900);
    EXPECT_TRUE(recorder.isListening());
    input.speak(200);
    EXPECT_FALSE(recorder.isListening());
    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(input.requests().size(), 1);
    // The window is 60 s long: never more, however long the speech.
    EXPECT_LE(input.requests().first().blob.data.size(), 44 + 60 * 16000 * 2);
    // The lower bound, 57 s of 16 kHz 16-bit samples plus the header, leaves 3 s of slack below
    // the full 60 s window.
    EXPECT_GE(input.requests().first().blob.data.size(), 44 + 57 * 16000 * 2);
}

TEST_F(ComposeRecorderTest, AStopEndsItOnceAndLaterEndingsDoNothing)
{
    input.answer(transcript(QStringLiteral("first")));
    start();
    input.speak(1000);
    recorder.stop();
    // The outcome is there right after stop because the scripted transcriber returns a task that
    // is already finished.
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, ComposeRecordingOutcome(QStringLiteral("first")));
    recorder.stop();
    recorder.cancel();
    // 61 s of idle clock after the repeated stop and cancel would set off the limit timer if it
    // were still armed; no new request and no running timers show both were stopped.
    input.pause(61'000);
    EXPECT_EQ(input.requests().size(), 1);
    EXPECT_EQ(input.timers().running(), 0);
}

TEST(ComposeRecorder, EveryWayARecordingFails)
{
    using Kind = ComposeRecordingFailure::Kind;
    // run drives a fresh rig into one failure; transcribed tells whether a transcription request
    // must have been made before it.
    struct Case {
        const char *name;
        std::function<void(RecordingRig &)> run;
        ComposeRecordingFailure failure;
        bool transcribed;
    };
    const Case cases[] = {
        {"the microphone refused",
         [](RecordingRig &t) {
             // The refusal text is expected back unchanged as the Microphone failure's message,
             // with nothing transcribed.
             t.input.refuseNextOpening(QStringLiteral("NotAllowedError: permission denied"));
             t.start();
         },
         {Kind::Microphone, QStringLiteral("NotAllowedError: permission denied")},
         false},
        {"only silence before the stop",
         [](RecordingRig &t) {
             // A second of silence and a stop give NoAudio with the kComposeNoAudio marker, and
             // nothing is sent to transcribe.
             t.start();
             t.input.pause(1000);
             t.recorder.stop();
         },
         {Kind::NoAudio, QString::fromLatin1(kComposeNoAudio)},
         false},
        {"cancelled while listening",
         [](RecordingRig &t) {
             t.start();
             t.input.speak(1000);
             t.recorder.cancel();
         },
         {Kind::Cancelled, QString::fromLatin1(kComposeRecordingCancelled)},
         false},
        {"the transcription failed",
         [](RecordingRig &t) {
             // The failing answer is queued before start so the scripted transcriber hands it to
             // this recording's only request.
             t.input.answer(std::unexpected(QStringLiteral("Audio file is too large. Try a shorter recording.")));
             t.start();
             t.input.speak(1000);
             t.recorder.stop();
         },
         {Kind::Transcription, QStringLiteral("Audio file is too large. Try a shorter recording.")},
         true},
    };
    for (const Case &c : cases) {
        // A new rig per case, since a failed recording would otherwise leave state for the next
        // one.
        RecordingRig t;
        c.run(t);
        ASSERT_TRUE(t.outcome.has_value()) << c.name;
        EXPECT_EQ(*t.outcome, ComposeRecordingOutcome(std::unexpected(c.failure))) << c.name;
        EXPECT_EQ(t.input.requests().size(), c.transcribed ? 1 : 0) << c.name;
        EXPECT_FALSE(t.recorder.isListening()) << c.name;
    }
}

TEST_F(ComposeRecorderTest, ANewRecordingCancelsTheOneStillListening)
{
    std::optional<ComposeRecordingOutcome> first;
    // The first recording is awaited outside the rig so its outcome can be checked apart from the
    // second's.
    [](ComposeRecorder &r, std::optional<ComposeRecordingOutcome> &out) -> QCoro::Task<> {
        out = co_await r.record({});
    }(recorder, first);
    input.speak(500);
    // The answer is queued after the first recording has spoken but before the second starts; the
    // first is cancelled and never transcribed, so this answer goes to the second.
    input.answer(transcript(QStringLiteral("second")));
    start();
    // The first outcome is already set when start returns, so starting a new recording resolves
    // the old one as Cancelled at once.
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->error().kind, ComposeRecordingFailure::Kind::Cancelled);
    input.speak(800);
    recorder.stop();
    EXPECT_EQ(*outcome, ComposeRecordingOutcome(QStringLiteral("second")));
}

// The settings ask for translation, copying and history, and the request is expected to drop all
// three: transcribe_only, English as target, no copy, no history.
TEST(ComposeTranscriptionRequest, IsATranscriptionOnlyInEnglishNeverCopiedNorKept)
{
    DesktopSettings settings = defaultSettings();
    settings.inputLanguage = QStringLiteral("he");
    settings.outputLanguage = QStringLiteral("Russian");
    settings.mode = QStringLiteral("translate");
    settings.autoCopy = true;
    settings.storeHistory = true;
    settings.backendUrl = QStringLiteral("http://127.0.0.1:8787");
    settings.authToken = QStringLiteral("token");
    settings.transcriptionModel = QStringLiteral("fast");
    const QStringList terms{QStringLiteral("Dana Levi"), QStringLiteral("Orvik")};

    // Input language, backend URL, token and model are expected to come from the settings, and the
    // dictionary from dictionaryPrompt over the terms.
    const TranscriptionRequest request = composeTranscriptionRequest(settings, terms);
    EXPECT_EQ(request.mode, QStringLiteral("transcribe_only"));
    EXPECT_EQ(request.inputLanguage, QStringLiteral("he"));
    EXPECT_EQ(request.targetLanguage, QStringLiteral("English"));
    EXPECT_FALSE(request.copyToClipboard);
    EXPECT_FALSE(request.storeHistory);
    EXPECT_EQ(request.backendUrl, settings.backendUrl);
    EXPECT_EQ(request.authToken, settings.authToken);
    EXPECT_EQ(request.customDictionary, dictionaryPrompt(terms));
    EXPECT_EQ(request.transcriptionModel, QStringLiteral("fast"));
}

}  // namespace
