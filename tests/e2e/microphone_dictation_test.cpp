// The whole dictation path as the app runs it: a real QAudioSource reading
// a PulseAudio source that speaks a sentence, the dictation engine, the
// native upload and the real local backend's recognition.

#include "dictation_e2e.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/pipe_speaker.h"
#include "tests/ui/core/dictation/engine_log.h"
#include "ui/core/dictation/dictation_services.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using namespace orvik;

// The silence before the streamed sentence.
constexpr int kStreamedLeadMs = 300;

TEST(MicrophoneDictation, SpokenWordsArriveWholeAndStreamed)
{
    const QString fifo = qEnvironmentVariable("ORVIK_TEST_MIC_FIFO");
    ASSERT_FALSE(fifo.isEmpty()) << "run under tests/support/with-pulseaudio";
    test::SpeakingBackend backend;
    if (!backend.speech())
        GTEST_SKIP() << "flite is not installed";
    const auto speech = backend::testing::wav_samples(*backend.speech());
    const auto speechLength = std::chrono::milliseconds(speech.size() * 1000 / test::PipeSpeaker::kRate);

    native::NativeLayer layer;
    QNetworkAccessManager network;
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streamed" : "whole");
        // What the engine has heard, in seconds: on a busy machine the
        // capture runs behind the speaker, so the stop waits for it.
        double heardSeconds = 0;
        ui::DictationEngine engine(ui::dictationServices(
            &layer.bridge(), network, [] { return ui::i18n::Translator("en"); }, {}, ui::AudioInput::fromEnvironment(),
            [&heardSeconds](ui::AudioStream &stream) {
                QObject::connect(&stream, &ui::AudioStream::samples, &stream,
                                 [&heardSeconds, rate = stream.sampleRate()](const QVector<float> &block) {
                                     heardSeconds += double(block.size()) / rate;
                                 });
            }));
        test::EngineLog log(engine);
        ui::DesktopSettings settings = ui::defaultSettings();
        settings.backendUrl = backend.url();
        settings.authToken = backend.token();
        settings.autoCopy = false;
        settings.streamingTranscription = streaming;

        // Whole: the sentence starts the moment the recording is asked for,
        // as when the user speaks while pressing the hotkey. Streamed: it
        // starts a fixed moment after the input has opened, so the
        // recording's fixed-length pieces cut it at the same place however
        // long the input took to open on a busy machine.
        std::optional<test::PipeSpeaker> speaker;
        if (!streaming)
            speaker.emplace(fifo, speech, 0);
        engine.start(ui::dictationStartContext(settings, {}));
        ASSERT_TRUE(engine.isRecordingActive()) << log.errors.value(0).first.toStdString();
        double spokenFrom = 0;  // when the speaker started, in what the engine has heard
        if (streaming) {
            ASSERT_TRUE(test::spin_until([&] { return heardSeconds > 0; }, 60s)) << "the input never opened";
            spokenFrom = heardSeconds;
            speaker.emplace(fifo, speech, kStreamedLeadMs);
        }
        // The whole sentence and a moment of silence after it have reached
        // the engine. What the sound server held back from before the input
        // opened counts too, so this never waits for less than the speech.
        const double wanted = spokenFrom + std::chrono::duration<double>(speechLength + 700ms).count() +
                              (streaming ? kStreamedLeadMs / 1000.0 : 0);
        ASSERT_TRUE(test::spin_until([&] { return heardSeconds >= wanted; }, 60s))
            << "heard " << heardSeconds << " s of " << wanted << " s";
        engine.stop(ui::dictationStopContext(settings, {}));
        test::spin_until([&] { return !log.results.empty() || !log.errors.isEmpty() || log.noResults > 0; }, 60s);

        ASSERT_TRUE(log.errors.isEmpty()) << log.errors.first().first.toStdString();
        ASSERT_FALSE(log.results.empty()) << log.statuses.join(" | ").toStdString();
        const QString text = log.results.front().text;
        EXPECT_GE(test::keyWordsFound(text), test::kKeyWords - 2) << text.toStdString();
        // The first word survives the microphone opening.
        EXPECT_TRUE(text.toLower().startsWith("please")) << text.toStdString();
    }
}

}  // namespace
