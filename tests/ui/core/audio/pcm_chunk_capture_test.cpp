// Chunked capture: a live stream becomes 16 kHz WAV pieces, silent ones
// left out.

#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/pcm_chunk_capture.h"

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::FakeAudioStream;
using orvik::test::tone;

namespace {

// Fixture around a 48 kHz fake stream; every WAV the capture delivers and every error it reports
// is collected here for the test to inspect.
struct PcmChunkCaptureTest : ::testing::Test {
    FakeAudioStream stream{48000};
    std::vector<QByteArray> wavs;
    QStringList errors;

    // Wires a capture to the fixture's lists, starts it and expects the start to succeed; every
    // delivery must report a rate of 16000.
    std::unique_ptr<PcmChunkCapture> capture(PcmChunkCaptureOptions options = {})
    {
        auto c = std::make_unique<PcmChunkCapture>(
            stream,
            [this](const QByteArray &wav, int rate) {
                EXPECT_EQ(rate, 16000);
                wavs.push_back(wav);
            },
            [this](const QString &e) { errors << e; }, options);
        EXPECT_TRUE(c->start());
        return c;
    }
    // Drops the 44-byte WAV header and divides by two bytes per 16-bit sample; for example 96044
    // bytes give 48000 samples, which is three seconds at 16 kHz.
    static qsizetype samplesIn(const QByteArray &wav) { return (wav.size() - 44) / 2; }
};

TEST_F(PcmChunkCaptureTest, ThreeSecondChunksAt48kBecome16kWavs)
{
    auto c = capture();
    // Seven seconds in 4096-sample pieces: two full three-second chunks are sent and the seventh
    // second stays buffered.
    stream.feed(tone(48000 * 7, -20), 4096);
    ASSERT_EQ(wavs.size(), 2u);
    // 3 s × 16000 samples × 2 bytes = 96000 bytes of data plus the 44-byte header.
    EXPECT_EQ(wavs[0].size(), 96044);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PcmChunkCaptureTest, StoppingSendsThePartOfTheChunkHeardSoFarOnce)
{
    auto c = capture();
    stream.feed(tone(48000 * 7, -20), 4096);
    ASSERT_EQ(wavs.size(), 2u);
    // One second into the third chunk.
    c->stop();
    ASSERT_EQ(wavs.size(), 3u);
    // The buffered seventh second, resampled to 16 kHz: 16000 samples.
    EXPECT_EQ(samplesIn(wavs[2]), 16000);
    c->stop();
    EXPECT_EQ(wavs.size(), 3u) << "only the first stop acts";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PcmChunkCaptureTest, SilentChunksAreNeverEncoded)
{
    auto c = capture();
    // Three three-second chunks: digital zero, a -55 dB tone and a -40 dB tone; a single WAV
    // results, so two of them count as silent.
    stream.feed(std::vector<float>(48000 * 3, 0.0f));
    stream.feed(tone(48000 * 3, -55));
    stream.feed(tone(48000 * 3, -40));
    c->stop();
    ASSERT_EQ(wavs.size(), 1u);
}

TEST_F(PcmChunkCaptureTest, AWindowSendsTheLatestMinuteAsOnePiece)
{
    // With a 60 s window, each three-second step sends everything heard so far, up to sixty
    // seconds: 3 s, 6 s, and so on until the twentieth send (index 19) reaches 60 s; the later
    // sends stay at 60 s.
    auto c = capture({.chunkMs = 3000, .windowMs = 60000});
    for (int i = 0; i < 22; ++i)
        stream.feed(tone(48000 * 3, -20), 4096);
    ASSERT_GE(wavs.size(), 21u);
    EXPECT_EQ(samplesIn(wavs[0]), 3 * 16000);
    EXPECT_EQ(samplesIn(wavs[1]), 6 * 16000);
    EXPECT_EQ(samplesIn(wavs[19]), 60 * 16000);
    EXPECT_EQ(samplesIn(wavs[20]), 60 * 16000);
}

}  // namespace
