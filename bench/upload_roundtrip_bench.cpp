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
    // scripts/bench passes the same out-of-process server curl is timed
    // against; without it the benchmark serves itself on a thread.
    httplib::Server server;
    std::thread thread;
    QString url = qEnvironmentVariable("ORVIK_INSTANT_SERVER_URL");
    if (url.isEmpty()) {
        server.set_tcp_nodelay(true);  // as the local backend does
        server.Post("/api/desktop/transcribe", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"text":"benchmark","provider":"instant"})", "application/json");
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([&] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    QByteArray audio(state.range(0), Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(audio.data()), audio.size() / 4);
    native::TranscriptionArgs args;
    args.audio_base64 = audio.toBase64();
    args.mime_type = QStringLiteral("audio/wav");
    args.mode = QStringLiteral("transcribe_only");
    args.target_language = QStringLiteral("en");
    args.backend_url = url;
    platform::FakeClipboard clipboard;

    for (auto _ : state) {
        auto result = native::transcribe_microphone_audio(args, &clipboard);
        if (!result)
            state.SkipWithError(qPrintable(result.error()));
        benchmark::DoNotOptimize(result);
    }
    if (thread.joinable()) {
        server.stop();
        thread.join();
    }
}
BENCHMARK(BM_TranscribeAgainstInstantServer)->Arg(960044)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
