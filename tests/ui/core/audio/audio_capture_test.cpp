/*
 * Follows the microphone path from float samples to 16 kHz WAV pieces. It checks 16-bit conversion
 * with clamping, resampling to 16 kHz, the WAV header, the level meter and its silence line, and
 * the Chunker that cuts a stream into fixed pieces. CaptureFixture then drives a PcmChunkCapture
 * from a 48 kHz FakeAudioStream and collects every WAV and error it delivers. This checks piece
 * sizes, that only the first stop sends the partial piece, that silent pieces are dropped, and a
 * window that grows up to a minute.
 */
#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/chunker.h"
#include "ui/core/audio/level_meter.h"
#include "ui/core/audio/pcm_chunk_capture.h"
#include "ui/core/audio/pcm_conversion.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::FakeAudioStream;
using orvik::test::tone;

namespace {

TEST(PcmConversion, ConverterClampsAndScalesAsymmetrically)
{
    const std::vector<float> in{1.0f, -1.0f, 2.0f, -2.0f, 0.0f, 0.5f, -0.5f, 0.99999f};
    // Values are clamped to [-1, 1]; positives scale by 32767 and negatives by 32768, and the
    // fraction is dropped. So 0.5 gives 16383 (from 16383.5), -0.5 gives -16384, and 0.99999 gives
    // 32766.
    EXPECT_EQ(floatTo16Bit(in), (std::vector<std::int16_t>{32767, -32768, 32767, -32768, 0, 16383, -16384, 32766}));
}

TEST(PcmConversion, ResamplerAveragesAroundEveryThirdSampleAt48k)
{
    const std::vector<float> same{0.1f, 0.2f, 0.3f};
    // A rate of 16 kHz or below returns the samples unchanged; 8 kHz is not upsampled.
    EXPECT_EQ(*resampleTo16k(same, 16000), same);
    EXPECT_EQ(*resampleTo16k(same, 8000), same);

    std::vector<float> in(12);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i);
    // Twelve inputs at 48 kHz give four outputs. out[0] averages indices 0 and 1, giving 0.5.
    // out[1] averages 2, 3 and 4, giving 3.0. out[3] averages 8, 9 and 10, giving 9.0. Two inputs
    // are too few for any output.
    const auto out = *resampleTo16k(in, 48000);
    // Output i averages inputs round(3i-1) .. round(3i+1); the first lacks index -1.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 3.0f);
    EXPECT_FLOAT_EQ(out[3], 9.0f);
    EXPECT_TRUE(resampleTo16k(std::vector<float>(2), 48000)->empty());

    // Zero, negative, NaN and infinite rates are all refused with one message, and no samples come
    // back.
    for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
        auto r = resampleTo16k(in, bad);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), QStringLiteral("sourceRate must be a positive finite number"));
    }
}

TEST(PcmConversion, WavHeaderIsLittleEndianPcm)
{
    const std::vector<std::int16_t> samples{1, -2, 0x1234};
    const QByteArray wav = *encodeWav(samples, 16000);
    // The file is a 44-byte header plus 2 bytes per sample, so 50 bytes for 3 samples. The RIFF
    // size is 36 plus the data size. The format fields are PCM (1), mono, 16000 Hz, and a byte
    // rate of 32000, which is 16000 × 2. After them come block align 2 and 16 bits. Samples are
    // little-endian, so -2 is fe ff and 0x1234 is 34 12.
    ASSERT_EQ(wav.size(), 44 + 6);
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 6u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 1u);
    EXPECT_EQ(u32(24), 16000u);
    EXPECT_EQ(u32(28), 32000u);
    EXPECT_EQ(u16(32), 2u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(u32(40), 6u);
    EXPECT_EQ(wav.mid(44), QByteArray("\x01\x00\xfe\xff\x34\x12", 6));
    EXPECT_EQ(encodeWav(samples, 0).error(), QStringLiteral("sampleRate must be a positive finite number"));
}

TEST(LevelMeter, RmsInDecibels)
{
    // An empty or all-zero block gives -infinity. A constant 0.5 has an RMS of 0.5, and
    // 20·log10(0.5) ≈ -6.02 dB. A block counts as silent below -50 dB, so -51 is silent and -49 is
    // not.
    EXPECT_EQ(levelDb({}), -INFINITY);
    EXPECT_EQ(levelDb(std::vector<float>(100, 0.0f)), -INFINITY);
    EXPECT_NEAR(levelDb(std::vector<float>(100, 0.5f)), -6.0206, 1e-3);
    EXPECT_NEAR(levelDb(tone(48000, -30)), -30.0, 0.01);
    EXPECT_TRUE(isSilent(tone(4800, -51)));
    EXPECT_FALSE(isSilent(tone(4800, -49)));
}

TEST(ChunkerTest, EmitsFixedPiecesAndKeepsTheRest)
{
    std::vector<std::vector<float>> chunks;
    // A size of 3.7 gives pieces of three samples. Two samples wait; five more make seven, which
    // is two pieces with one left over. flushRemaining hands over that one and leaves the buffer
    // empty.
    auto chunker = *Chunker::create(3.7, [&](std::vector<float> c) { chunks.push_back(std::move(c)); });
    chunker->push(std::vector<float>{1, 2});
    EXPECT_TRUE(chunks.empty());
    chunker->push(std::vector<float>{3, 4, 5, 6, 7});
    EXPECT_EQ(chunks, (std::vector<std::vector<float>>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(chunker->currentBufferLength(), 1u);
    EXPECT_EQ(chunker->flushRemaining(), std::vector<float>{7});
    EXPECT_TRUE(chunker->flushRemaining().empty());

    for (double bad : {0.5, 0.0, -3.0, std::nan("")})
        EXPECT_EQ(Chunker::create(bad, {}).error(), QStringLiteral("chunkSamples must be a positive integer"));
}

struct CaptureFixture : ::testing::Test {
    FakeAudioStream stream{48000};
    std::vector<QByteArray> wavs;
    QStringList errors;

    // Builds and starts a capture. Every WAV must arrive at 16000 Hz, and errors are collected
    // rather than failing at once.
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
    // The sample count is the WAV size less its 44-byte header, at 2 bytes per sample.
    static qsizetype samplesIn(const QByteArray &wav) { return (wav.size() - 44) / 2; }
};

TEST_F(CaptureFixture, ThreeSecondChunksAt48kBecome16kWavs)
{
    auto c = capture();
    // Seven seconds at 48 kHz fill two 3 s pieces. Each is 48000 samples at 16 kHz, so 2 × 48000 +
    // 44 = 96044 bytes.
    stream.feed(tone(48000 * 7, -20), 4096);
    ASSERT_EQ(wavs.size(), 2u);
    EXPECT_EQ(wavs[0].size(), 96044);
    // Stopping one second into the third chunk sends that second too.
    c->stop();
    ASSERT_EQ(wavs.size(), 3u);
    EXPECT_EQ(samplesIn(wavs[2]), 16000);
    c->stop();
    EXPECT_EQ(wavs.size(), 3u) << "only the first stop acts";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CaptureFixture, SilentChunksAreNeverEncoded)
{
    auto c = capture();
    stream.feed(std::vector<float>(48000 * 3, 0.0f));
    // The all-zero second and the -55 dB tone fall below the -50 dB line, so only the -40 dB piece
    // is encoded.
    stream.feed(tone(48000 * 3, -55));
    stream.feed(tone(48000 * 3, -40));
    c->stop();
    ASSERT_EQ(wavs.size(), 1u);
}

TEST_F(CaptureFixture, AWindowSendsTheLatestMinuteAsOnePiece)
{
    // With a 60 s window, each 3 s piece sends all it has heard up to the last minute: first 3 s,
    // then 6 s, then 60 s from the 20th on. Twenty-two feeds make 66 s, so at least 21 pieces
    // arrive.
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
