// The compressed recording must be a WebM/Opus file other tools read back
// whole: same length, nothing cut at either end.

#include "tests/support/bridge_helpers.h"
#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/compressed_recorder.h"
#include "ui/core/audio/file_audio_stream.h"
#include "ui/core/audio/level_meter.h"
#include "ui/core/audio/webm_opus_encoder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace orvik::ui;

namespace {

// Writes the bytes to recording.webm in dir. The QFile closes when it leaves scope, so the data is
// on disk before the path is decoded.
QString writeTemp(QTemporaryDir &dir, const QByteArray &data)
{
    const QString path = dir.filePath(QStringLiteral("recording.webm"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

TEST(CompressedRecording, RoundTripsThroughTheDecoderWithItsFullLength)
{
    // Sources at 48 kHz and at 16 kHz must both decode at 48 kHz to the full 2.5 s they recorded.
    for (int rate : {48000, 16000}) {
        orvik::test::FakeAudioStream stream(rate);
        CompressedRecorder recorder(stream);
        QByteArray data;
        QString mime;
        QString error;
        bool stopped = false;
        // The handler may run after stop() returns, so stopped marks delivery and spin_until waits
        // for it.
        recorder.setStopHandler([&](const QByteArray &d, const QString &m, const QString &e) {
            data = d;
            mime = m;
            error = e;
            stopped = true;
        });
        ASSERT_TRUE(recorder.start());
        // 2.5 s of tone, ending with a loud last 100 ms that must survive.
        auto samples = orvik::test::tone(static_cast<std::size_t>(rate * 2.4), -30, rate);
        const auto tail = orvik::test::tone(static_cast<std::size_t>(rate / 10), -6, rate);
        samples.insert(samples.end(), tail.begin(), tail.end());
        stream.feed(samples, 777);
        recorder.stop();
        ASSERT_TRUE(orvik::test::spin_until([&] { return stopped; }));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(mime, QStringLiteral("audio/webm;codecs=opus"));
        EXPECT_EQ(data.left(4), QByteArray("\x1a\x45\xdf\xa3", 4)) << "EBML magic";
        // A tone costs a variable-rate encoder more than speech does: allow
        // twice the nominal rate, still far below PCM's 768 kb/s.
        EXPECT_LT(data.size(), 2.5 * WebmOpusEncoder::kBitRate / 8 * 2) << "compressed, not PCM";

        QTemporaryDir dir;
        const QString path = writeTemp(dir, data);
        const auto decoded = decodeAudioFile(path, 48000);
        ASSERT_TRUE(decoded) << decoded.error().toStdString();
        // 2.5 s at 48 kHz is 120000 samples; the decoded length may differ by 0.5%, 240 samples.
        EXPECT_NEAR(static_cast<double>(decoded->size()), 2.5 * 48000, 48000 * 0.005) << "rate " << rate;
        // The last 2400 samples are 50 ms at 48 kHz, inside the -6 dB tail.
        const std::span<const float> end(decoded->data() + decoded->size() - 2400, 2400);
        EXPECT_GT(levelDb(end), -9.0) << "the last words are kept";

        // This check runs only when ffprobe is on the PATH. It must name the opus codec and a webm
        // format.
        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        if (!ffprobe.isEmpty()) {
            QProcess probe;
            probe.start(ffprobe, {"-v", "error", "-show_entries", "stream=codec_name:format=format_name", "-of",
                                  "default=nw=1", path});
            ASSERT_TRUE(probe.waitForFinished(20000));
            const QString out = QString::fromUtf8(probe.readAllStandardOutput());
            EXPECT_EQ(probe.exitCode(), 0);
            EXPECT_TRUE(out.contains(QLatin1StringView("codec_name=opus"))) << out.toStdString();
            EXPECT_TRUE(out.contains(QLatin1StringView("webm"))) << out.toStdString();
        }
    }
}

// White noise keeps a variable-rate encoder at the rate it is given.
std::vector<float> noise(std::size_t count)
{
    // A fixed seed gives the same noise, and so the same encoded sizes, on every run.
    std::mt19937 rng(3);
    std::normal_distribution<float> sample(0.0f, 0.1f);
    std::vector<float> out(count);
    for (float &x : out)
        x = sample(rng);
    return out;
}

TEST(CompressedRecording, SpendsTheBitRateItIsGiven)
{
    constexpr int kSeconds = 4;
    const std::vector<float> audio = noise(48000 * kSeconds);
    // Encodes the same 4 s directly and returns its byte count, or 0 when creation or finishing
    // fails.
    auto sizeAt = [&](int bitRate) -> qsizetype {
        auto encoder = WebmOpusEncoder::create(48000, bitRate);
        EXPECT_TRUE(encoder) << bitRate;
        if (!encoder)
            return 0;
        EXPECT_TRUE((*encoder)->push(audio));
        const auto data = (*encoder)->finish();
        EXPECT_TRUE(data) << bitRate;
        return data ? data->size() : 0;
    };
    for (const int bitRate : {16000, WebmOpusEncoder::kBitRate, 64000}) {
        // The expected size is bitRate / 8 × 4 s; for 16000 that is 8000 bytes, within 25%.
        const double expected = bitRate / 8.0 * kSeconds;
        EXPECT_NEAR(static_cast<double>(sizeAt(bitRate)), expected, expected * 0.25) << bitRate;
    }

    // The recorder uses the product's rate.
    orvik::test::FakeAudioStream stream;
    CompressedRecorder recorder(stream);
    QByteArray recorded;
    recorder.setStopHandler([&](const QByteArray &d, const QString &, const QString &) { recorded = d; });
    ASSERT_TRUE(recorder.start());
    stream.feed(audio, 480);
    recorder.stop();
    ASSERT_TRUE(orvik::test::spin_until([&] { return !recorded.isEmpty(); }));
    // The recorder, fed the same audio in 480-sample blocks, must give exactly as many bytes as a
    // direct encode at kBitRate.
    EXPECT_EQ(recorded.size(), sizeAt(WebmOpusEncoder::kBitRate));
}

TEST(CompressedRecording, RefusesABitRateTheEncoderCannotKeep)
{
    // Zero, a negative rate, and one past either bound are refused with an error that mentions
    // "bit rate". The bounds themselves are accepted.
    for (const int bitRate : {0, -24000, WebmOpusEncoder::kMinBitRate - 1, WebmOpusEncoder::kMaxBitRate + 1}) {
        const auto encoder = WebmOpusEncoder::create(48000, bitRate);
        ASSERT_FALSE(encoder) << bitRate;
        EXPECT_TRUE(encoder.error().contains(QLatin1StringView("bit rate"))) << encoder.error().toStdString();
    }
    for (const int bitRate : {WebmOpusEncoder::kMinBitRate, WebmOpusEncoder::kMaxBitRate})
        EXPECT_TRUE(WebmOpusEncoder::create(48000, bitRate)) << bitRate;
}

TEST(CompressedRecording, ADetachedRecorderDeliversNothing)
{
    orvik::test::FakeAudioStream stream;
    CompressedRecorder recorder(stream);
    int calls = 0;
    recorder.setStopHandler([&](const QByteArray &, const QString &, const QString &) { ++calls; });
    ASSERT_TRUE(recorder.start());
    stream.feed(orvik::test::tone(4800, -20));
    // Detached before stop, the handler is never called, even though the recording is finished.
    recorder.detachStopHandler();
    recorder.stop();
    EXPECT_EQ(calls, 0);
}

}  // namespace
