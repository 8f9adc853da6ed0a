// Reading a recording file into samples at the stream's rate.

#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/file_audio_stream.h"
#include "ui/core/audio/pcm_conversion.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

TEST(RecordingFiles, DecodeToTheStreamRateWhateverTheirOwnRate)
{
    // Resampling must end once the resampler has nothing more to give,
    // including for rates that leave it holding a fraction of a sample.
    for (int rate : {16000, 22050, 44100, 48000}) {
        const auto samples = floatTo16Bit(orvik::test::tone(static_cast<std::size_t>(rate), -12, rate));
        const auto wav = encodeWav(samples, rate);
        ASSERT_TRUE(wav);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("speech.wav"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*wav);
        f.close();
        const auto decoded = decodeAudioFile(path, 48000);
        ASSERT_TRUE(decoded) << decoded.error().toStdString();
        EXPECT_NEAR(static_cast<double>(decoded->size()), 48000, 48) << "rate " << rate;
    }
}

}  // namespace
