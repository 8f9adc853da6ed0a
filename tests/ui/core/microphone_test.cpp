// The real capture path: Qt Multimedia reading a PulseAudio source that
// plays a known signal in real time, recorded to WebM and decoded back.

#include "tests/support/bridge_helpers.h"
#include "ui/core/audio/compressed_recorder.h"
#include "ui/core/audio/file_audio_stream.h"
#include "ui/core/audio/level_meter.h"
#include "ui/core/audio/microphone.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace orvik::ui;
using namespace std::chrono_literals;

namespace {

// Writes 16 kHz s16le into the source's FIFO at real-time pace: silence,
// then a tone of `toneMs`, then silence until stopped.
class SpeakingPeer {
public:
    SpeakingPeer(const QString &fifo, int toneStartMs, int toneMs)
    {
        thread_ = std::thread([=, this] {
            QFile out(fifo);
            if (!out.open(QIODevice::WriteOnly))
                return;
            const auto start = std::chrono::steady_clock::now();
            long long written = 0;  // samples
            while (!stop_) {
                std::vector<qint16> block(320);  // 20 ms
                for (std::size_t i = 0; i < block.size(); ++i) {
                    const long long n = written + static_cast<long long>(i);
                    const long long ms = n / 16;
                    if (ms >= toneStartMs && ms < toneStartMs + toneMs)
                        block[i] = static_cast<qint16>(12000 * std::sin(2 * M_PI * 440 * n / 16000.0));
                }
                out.write(reinterpret_cast<const char *>(block.data()), static_cast<qint64>(block.size() * 2));
                out.flush();
                written += static_cast<long long>(block.size());
                std::this_thread::sleep_until(start + std::chrono::microseconds(written * 1000000 / 16000));
            }
        });
    }
    ~SpeakingPeer()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(Microphone, RecordsWhatIsSpokenFromTheFirstToTheLastMoment)
{
    const QString fifo = qEnvironmentVariable("ORVIK_TEST_MIC_FIFO");
    ASSERT_FALSE(fifo.isEmpty()) << "run under tests/support/with-pulseaudio";
    SpeakingPeer peer(fifo, 300, 1500);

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
