/*
 * Turns captured float samples into a 16 kHz, 16-bit mono WAV in three separate steps: an
 * averaging downsample, a clamp-and-scale to int16, and header-plus-data encoding. Invalid rates
 * come back as an error message through std::expected.
 */
#include "ui/core/audio/pcm_conversion.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace orvik::ui {
namespace {

// Rounding to nearest with halves upwards, as JavaScript's Math.round.
long long roundHalfUp(double x)
{
    // For example, -2.5 gives -2 and 2.5 gives 3.
    return static_cast<long long>(std::floor(x + 0.5));
}

void putLe32(char *at, std::uint32_t v)
{
    qToLittleEndian(v, at);
}
void putLe16(char *at, std::uint16_t v)
{
    qToLittleEndian(v, at);
}

}  // namespace

std::expected<std::vector<float>, QString> resampleTo16k(std::span<const float> samples, double sourceRate)
{
    if (!std::isfinite(sourceRate) || sourceRate <= 0)
        return std::unexpected(QStringLiteral("sourceRate must be a positive finite number"));
    // Empty input, or input already at or below 16 kHz, is copied unchanged.
    if (sourceRate <= kTargetSampleRate || samples.empty())
        return std::vector<float>(samples.begin(), samples.end());
    const double ratio = sourceRate / kTargetSampleRate;
    // The output length is floored: 1000 samples at 48 kHz (ratio 3) give 333.
    const auto outLength = static_cast<std::size_t>(std::floor(static_cast<double>(samples.size()) / ratio));
    std::vector<float> out(outLength);
    // The window spans 2*half+1 input samples around each centre; ratio 3 gives width 3 and half
    // 1, so three samples, and ratio 4 gives half 2, so five.
    const long long width = std::max<long long>(2, roundHalfUp(ratio));
    const long long half = width / 2;
    const auto n = static_cast<long long>(samples.size());
    for (std::size_t i = 0; i < outLength; ++i) {
        const double centre = static_cast<double>(i) * ratio;
        double sum = 0.0;
        int count = 0;
        for (long long k = -half; k <= half; ++k) {
            const long long index = roundHalfUp(centre + static_cast<double>(k));
            // Near either end of the input the window is cut, and the average uses only the
            // samples in range.
            if (index >= 0 && index < n) {
                sum += samples[static_cast<std::size_t>(index)];
                ++count;
            }
        }
        out[i] = count ? static_cast<float>(sum / count) : 0.0f;
    }
    return out;
}

std::vector<std::int16_t> floatTo16Bit(std::span<const float> samples)
{
    std::vector<std::int16_t> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), [](float s) {
        const double c = std::clamp(static_cast<double>(s), -1.0, 1.0);
        // -1 maps to -32768, 1 to 32767, and 0.5 to 16383, since 16383.5 is truncated.
        return static_cast<std::int16_t>(c < 0 ? c * 32768.0 : c * 32767.0);  // truncates towards zero
    });
    return out;
}

std::expected<QByteArray, QString> encodeWav(std::span<const std::int16_t> samples, double sampleRate)
{
    if (!std::isfinite(sampleRate) || sampleRate <= 0)
        return std::unexpected(QStringLiteral("sampleRate must be a positive finite number"));
    // A fractional rate is truncated to whole hertz in the header.
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto dataLength = static_cast<std::uint32_t>(samples.size() * 2);
    QByteArray wav(kWavHeaderLength + static_cast<qsizetype>(dataLength), Qt::Uninitialized);
    char *h = wav.data();
    std::memcpy(h, "RIFF", 4);
    // The RIFF size counts everything after its first 8 bytes: the 36 remaining header bytes plus
    // the data.
    putLe32(h + 4, 36 + dataLength);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLe32(h + 16, 16);
    // Format 1 is integer PCM, with a single channel.
    putLe16(h + 20, 1);
    putLe16(h + 22, 1);
    putLe32(h + 24, rate);
    // Byte rate is rate times 2 for mono 16-bit, followed by a block alignment of 2 bytes and 16
    // bits per sample.
    putLe32(h + 28, rate * 2);
    putLe16(h + 32, 2);
    putLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    putLe32(h + 40, dataLength);
    char *data = h + kWavHeaderLength;
    for (const std::int16_t s : samples) {
        qToLittleEndian(s, data);
        data += 2;
    }
    return wav;
}

}  // namespace orvik::ui
