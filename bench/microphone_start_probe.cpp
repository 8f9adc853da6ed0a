// Hotkey press to first microphone sample kept: opens the real microphone
// (a PulseAudio pipe source, run under tests/support/with-pulseaudio) the way
// the dictation engine does on a hotkey press, while a tone starts at that
// very moment, and reports how long until the microphone was open, until the
// first block arrived, and how much of the tone's beginning the recording
// lost. One line of JSON per run.

#include "tests/support/pipe_speaker.h"
#include "ui/core/audio/compressed_recorder.h"
#include "ui/core/audio/file_audio_stream.h"
#include "ui/core/audio/level_meter.h"
#include "ui/core/audio/microphone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

using namespace orvik::ui;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString fifo = qEnvironmentVariable("ORVIK_TEST_MIC_FIFO");
    if (fifo.isEmpty()) {
        std::fprintf(stderr, "run under tests/support/with-pulseaudio\n");
        return 2;
    }
    constexpr int kToneMs = 1000;
    std::vector<std::int16_t> tone(static_cast<std::size_t>(kToneMs) * 16);
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * static_cast<double>(n) / 16000.0));

    // Silence flows first, as from a microphone nobody speaks into yet.
    auto speaker = std::make_unique<orvik::test::PipeSpeaker>(fifo, std::vector<std::int16_t>{}, 0);
    QTimer::singleShot(500, &app, [] {});
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    speaker.reset();

    // The press: the tone starts now and the engine opens the microphone.
    orvik::test::PipeSpeaker voice(fifo, tone, 0);
    QElapsedTimer clock;
    clock.start();
    auto stream = openMicrophone({.voiceProcessing = true});
    if (!stream) {
        std::fprintf(stderr, "%s\n", qPrintable(stream.error()));
        return 1;
    }
    const double openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    double firstBlockMs = -1;
    QObject::connect(stream->get(), &AudioStream::samples, &app, [&](const QVector<float> &) {
        if (firstBlockMs < 0)
            firstBlockMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    });
    CompressedRecorder recorder(**stream);
    QByteArray data;
    recorder.setStopHandler([&](const QByteArray &d, const QString &, const QString &) { data = d; });
    if (!recorder.start())
        return 1;
    while (clock.elapsed() < kToneMs + 800)
        app.processEvents(QEventLoop::WaitForMoreEvents, 20);
    (*stream)->stopTracks();
    recorder.stop();

    QTemporaryDir dir;
    QFile file(dir.filePath("start.webm"));
    file.open(QIODevice::WriteOnly);
    file.write(data);
    file.close();
    const auto samples = decodeAudioFile(file.fileName(), 48000);
    if (!samples)
        return 1;
    int loudWindows = 0;
    for (std::size_t at = 0; at + 480 <= samples->size(); at += 480)
        loudWindows += levelDb(std::span<const float>(samples->data() + at, 480)) > -30;
    const double lostMs = std::max(0, kToneMs - loudWindows * 10);
    std::printf("{\"open_ms\": %.1f, \"first_block_ms\": %.1f, \"tone_lost_ms\": %.0f}\n", openMs, firstBlockMs,
                lostMs);
    return 0;
}
