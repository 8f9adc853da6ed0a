// The whole transcription command in process, against a server on loopback
// that answers at once: what the app pays from handing over the recording to
// holding the parsed response.

#include "src/platform/fake/fake_clipboard.h"
#include "src/service/transcribe_command.h"

#include <httplib.h>

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <thread>

using namespace orvik;

namespace {

void BM_TranscribeAgainstInstantServer(benchmark::State &state)
{
    httplib::Server server;
    server.Post("/api/desktop/transcribe", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"text":"benchmark","provider":"instant"})", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    QByteArray audio(state.range(0), Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(audio.data()), audio.size() / 4);
    native::TranscriptionArgs args;
    args.audio_base64 = QString::fromLatin1(audio.toBase64());
    args.mime_type = QStringLiteral("audio/wav");
    args.mode = QStringLiteral("transcribe_only");
    args.target_language = QStringLiteral("en");
    args.backend_url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    platform::FakeClipboard clipboard;

    for (auto _ : state) {
        auto result = native::transcribe_microphone_audio(args, clipboard);
        if (!result)
            state.SkipWithError(qPrintable(result.error()));
        benchmark::DoNotOptimize(result);
    }
    server.stop();
    thread.join();
}
BENCHMARK(BM_TranscribeAgainstInstantServer)->Arg(960044)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
