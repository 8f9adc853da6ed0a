// Float samples to 16-bit PCM, 16 kHz and WAV.

#include "ui/core/audio/pcm_conversion.h"

#include <QtEndian>

#include <cmath>

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

TEST(PcmConversion, ConverterClampsAndScalesAsymmetrically)
{
    // Positive values scale by 32767 and negative ones by 32768, and anything beyond ±1 is
    // clamped; 0.5 gives 16383 (16383.5 truncated), -0.5 gives -16384, and 0.99999 gives 32766.
    const std::vector<float> in{1.0f, -1.0f, 2.0f, -2.0f, 0.0f, 0.5f, -0.5f, 0.99999f};
    EXPECT_EQ(floatTo16Bit(in), (std::vector<std::int16_t>{32767, -32768, 32767, -32768, 0, 16383, -16384, 32766}));
}

TEST(PcmConversion, ResamplerLeavesRatesUpTo16kAsTheyAre)
{
    const std::vector<float> same{0.1f, 0.2f, 0.3f};
    // Rates at or below 16 kHz come back unchanged, even though 8 kHz is not raised.
    EXPECT_EQ(*resampleTo16k(same, 16000), same);
    EXPECT_EQ(*resampleTo16k(same, 8000), same);
}

// Each value equals its index, so an averaged output reads directly as the mean of the indices it
// covered.
std::vector<float> ramp(std::size_t count)
{
    std::vector<float> in(count);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i);
    return in;
}

TEST(PcmConversion, ResamplerAveragesAroundEveryThirdSampleAt48k)
{
    const auto out = *resampleTo16k(ramp(12), 48000);
    // Output i averages inputs round(3i-1) .. round(3i+1); the first lacks index -1.
    ASSERT_EQ(out.size(), 4u);
    // out[0] averages indices 0 and 1 (0.5); out[1] averages 2, 3 and 4 (3).
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 3.0f);
    EXPECT_FLOAT_EQ(out[3], 9.0f);
    // Two samples at 48 kHz are too few for even one output sample.
    EXPECT_TRUE(resampleTo16k(std::vector<float>(2), 48000)->empty());
}

TEST(PcmConversion, ResamplerRefusesARateThatIsNotAPositiveNumber)
{
    // Zero, a negative rate, NaN and infinity are each refused with the same message rather than
    // producing output.
    for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
        auto r = resampleTo16k(ramp(12), bad);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), QStringLiteral("sourceRate must be a positive finite number"));
    }
}

TEST(PcmConversion, WavHeaderIsLittleEndianPcm)
{
    const std::vector<std::int16_t> samples{1, -2, 0x1234};
    // Three samples make six data bytes after the 44-byte header.
    const QByteArray wav = *encodeWav(samples, 16000);
    ASSERT_EQ(wav.size(), 44 + 6);
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size counts everything after its own field: 36 header bytes plus 6 data bytes.
    EXPECT_EQ(u32(4), 36u + 6u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    // Format 1 is uncompressed PCM; the next field is one channel.
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 1u);
    EXPECT_EQ(u32(24), 16000u);
    // The byte rate is 16000 samples × 2 bytes; the block align is 2 and the bit depth is 16.
    EXPECT_EQ(u32(28), 32000u);
    EXPECT_EQ(u16(32), 2u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(u32(40), 6u);
    // Samples are stored low byte first: -2 becomes fe ff and 0x1234 becomes 34 12.
    EXPECT_EQ(wav.mid(44), QByteArray("\x01\x00\xfe\xff\x34\x12", 6));
}

TEST(PcmConversion, WavRefusesARateThatIsNotPositive)
{
    const std::vector<std::int16_t> samples{1, -2, 0x1234};
    EXPECT_EQ(encodeWav(samples, 0).error(), QStringLiteral("sampleRate must be a positive finite number"));
}

}  // namespace
