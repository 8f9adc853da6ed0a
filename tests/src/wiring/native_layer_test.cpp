// The native layer as a whole: what its end does to work still running.

#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace orvik;

TEST(NativeLayer, QuittingEndsAnUploadStillWaitingForItsAnswer)
{
    // A service that takes the upload and never answers: the upload alone
    // would wait two minutes for it.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto layer = std::make_unique<native::NativeLayer>(std::make_unique<platform::FakeClipboard>());
    layer->bridge().invoke(QStringLiteral("transcribe_microphone_audio"),
                           {{"audioBase64", QString::fromLatin1(QByteArray("RIFF-audio-bytes").toBase64())},
                            {"mimeType", "audio/webm;codecs=opus"},
                            {"mode", "dictation"},
                            {"targetLanguage", "en"},
                            {"copyToClipboard", false},
                            {"storeHistory", false},
                            {"backendUrl", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())},
                            {"authToken", ""}},
                           [](bridge::Result) {});
    ASSERT_TRUE(silent.waitForNewConnection(30'000)) << "the upload reached the service";
    QTcpSocket *upload = silent.nextPendingConnection();
    ASSERT_TRUE(upload->waitForReadyRead(30'000)) << "and sent its request";

    QElapsedTimer quitting;
    quitting.start();
    layer.reset();
    // Generous against a loaded machine, far below the upload's own limits.
    EXPECT_LT(quitting.elapsed(), 20'000);
}

TEST(NativeLayer, QuittingWaitsOnlyAMomentForPoolWorkThatHangs)
{
    native::NativeLayer layer(std::make_unique<platform::FakeClipboard>());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> running = false;
    layer.shell().blocking_pool().start([released, &running] {
        running = true;
        released.wait();  // a keychain call that never returns, say
    });
    while (!running)
        std::this_thread::yield();
    EXPECT_FALSE(layer.finish_work_within(std::chrono::milliseconds(50)));
    release.set_value();
    EXPECT_TRUE(layer.finish_work_within(std::chrono::seconds(30)));
}
