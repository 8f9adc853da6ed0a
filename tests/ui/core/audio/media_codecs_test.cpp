// The codecs load in the background on the first recording; what is said
// while they load must still be in the file. A program of its own, so that
// nothing has loaded them before the test starts.

#include "tests/support/bridge_helpers.h"
#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/compressed_recorder.h"
#include "ui/core/audio/file_audio_stream.h"
#include "ui/core/audio/media_codecs.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvik::ui;

TEST(MediaCodecs, TheFirstRecordingKeepsWhatIsHeardWhileTheCodecsLoad)
{
    ASSERT_EQ(loadedMediaCodecs(), nullptr) << "nothing needed the codecs yet";

    orvik::test::FakeAudioStream stream(16000);
    int abandonedCalls = 0;
    {
        // Destroyed while the codecs load: its callback must never run.
        CompressedRecorder abandoned(stream);
        abandoned.setStopHandler([&](const QByteArray &, const QString &, const QString &) { ++abandonedCalls; });
        ASSERT_TRUE(abandoned.start());
        stream.feed(orvik::test::tone(1600, -20, 16000));
    }

    CompressedRecorder recorder(stream);
    QByteArray data;
    QString error;
    int calls = 0;
    recorder.setStopHandler([&](const QByteArray &d, const QString &, const QString &e) {
        data = d;
        error = e;
        ++calls;
    });
    ASSERT_TRUE(recorder.start());
    stream.feed(orvik::test::tone(16000, -20, 16000));
    recorder.stop();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(calls, 0) << "the file is finished once the codecs are there";
    EXPECT_FALSE(recorder.start()) << "a new recording waits until the last one is delivered";

    ASSERT_TRUE(orvik::test::spin_until([&] { return calls > 0; }));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_NE(loadedMediaCodecs(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(abandonedCalls, 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("first.webm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    const auto decoded = decodeAudioFile(path, 48000);
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    EXPECT_NEAR(static_cast<double>(decoded->size()), 48000, 48000 * 0.005) << "the whole second, nothing lost";
}

TEST(MediaCodecs, TheModuleServesOnlyTheVersionOfOrvikItWasBuiltWith)
{
    // After an update replaced the install tree, the running older app finds
    // the newer module where it looks; it must get nothing from it.
    QLibrary module(QStringLiteral(ORVIK_MEDIA_MODULE_DIR "/") + QLatin1StringView(kMediaCodecsModule));
    ASSERT_TRUE(module.load()) << module.errorString().toStdString();
    auto entry = reinterpret_cast<MediaCodecsEntry>(module.resolve(kMediaCodecsEntry));
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry(ORVIK_MEDIA_APP_VERSION), nullptr);
    EXPECT_EQ(entry("0.0.1"), nullptr);
    EXPECT_EQ(entry(nullptr), nullptr);
}
