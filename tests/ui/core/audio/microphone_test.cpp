// The real capture path: Qt Multimedia reading a PulseAudio source that
// plays a known signal in real time, recorded to WebM and decoded back.

#include "tests/support/bridge_helpers.h"
#include "tests/support/pipe_speaker.h"
#include "ui/core/audio/compressed_recorder.h"
#include "ui/core/audio/file_audio_stream.h"
#include "ui/core/audio/level_meter.h"
#include "ui/core/audio/microphone.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace orvik::ui;
using namespace std::chrono_literals;

namespace {

// `ms` of a 440 Hz tone at 16 kHz.
std::vector<std::int16_t> tone16k(int ms)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(ms) * 16);
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * static_cast<double>(n) / 16000.0));
    return samples;
}

TEST(Microphone, RecordsWhatIsSpokenFromTheFirstToTheLastMoment)
{
    const QString fifo = qEnvironmentVariable("ORVIK_TEST_MIC_FIFO");
    ASSERT_FALSE(fifo.isEmpty()) << "run under tests/support/with-pulseaudio";
    orvik::test::PipeSpeaker peer(fifo, tone16k(1500), 300);

    auto stream = openMicrophone({.voiceProcessing = false});
    ASSERT_TRUE(stream) << stream.error().toStdString();
    CompressedRecorder recorder(**stream);
    QByteArray data;
    recorder.setStopHandler([&](const QByteArray &d, const QString &, const QString &) { data = d; });
    ASSERT_TRUE(recorder.start());

    // Record past the end of the tone, then stop the way the controller does.
    orvik::test::spin_until([] { return false; }, 2600ms);
    (*stream)->stopTracks();
    recorder.stop();
    ASSERT_FALSE(data.isEmpty());

    QTemporaryDir dir;
    QFile file(dir.filePath("mic.webm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    const auto samples = decodeAudioFile(file.fileName(), 48000);
    ASSERT_TRUE(samples);
    // Measure how long the tone lasts in the recording, in 10 ms windows.
    int loudWindows = 0;
    for (std::size_t at = 0; at + 480 <= samples->size(); at += 480) {
        if (levelDb(std::span<const float>(samples->data() + at, 480)) > -20)
            ++loudWindows;
    }
    EXPECT_NEAR(loudWindows * 10, 1500, 60) << "the whole tone is recorded, none of it cut";
}

TEST(Microphone, AnUnknownInputIsReportedNotOpened)
{
    auto stream = openMicrophone({.voiceProcessing = true, .deviceId = "no-such-input"});
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error(), QStringLiteral("Requested device not found"));
}

}  // namespace
