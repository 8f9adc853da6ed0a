// Requests per second under loopback load: GET /ready and an authenticated
// History page of 50 items, against a bare server of the same HTTP library
// answering a fixed body (the baseline: what the library itself costs).

#include "backend/backend_server.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <thread>

using namespace orvik::backend;

namespace {

// Answers every recording with empty text, so the backend runs without a speech model.
class SilentRecognizer final : public Recognizer {
public:
    std::string provider() const override { return "bench"; }
    std::string language() const override { return "en"; }
    std::expected<std::string, std::string> recognize(std::span<const std::int16_t>) override { return ""; }
};

struct Servers {
    // Starts both servers on loopback before any benchmark runs: the backend on a free port in a
    // fresh temporary directory, then one registered device and 200 History items, so every
    // 50-item page is full.
    Servers()
    {
        char pattern[] = "/tmp/orvik-backend-bench-XXXXXX";
        // mkdtemp rewrites the X's of pattern in place and returns that buffer.
        dir = mkdtemp(pattern);
        BackendOptions options;
        options.data_dir = dir;
        options.port = 0;
        options.log = [](const std::string &) {};
        // The options silence the backend's log, so logging does not weigh on the measured rate.
        backend = std::make_unique<BackendServer>(options, std::make_unique<SilentRecognizer>());
        backend->bind();
        backend_thread = std::thread([this] { backend->serve(); });

        httplib::Client client(backend->url());
        const auto reg = client.Post("/api/auth/devices/register",
                                     R"({"email":"bench@example.com","device_name":"Bench","platform":"linux"})",
                                     "application/json");
        // The session token from this registration authorises BM_HistoryPage.
        token = nlohmann::json::parse(reg->body)["session_token"];
        const auto user = backend->context().accounts.find_user("bench@example.com");
        for (int i = 0; i < 200; ++i) {
            backend->context().history.add(user->id, "job",
                                           "a dictation of about average length, number " + std::to_string(i), "clean",
                                           "desktop", "en");
        }

        // The bare server gets 16 worker threads and TCP_NODELAY, so the four load threads are not
        // held back by the baseline's own setup.
        bare.new_task_queue = [] { return new httplib::ThreadPool(16); };
        bare.set_tcp_nodelay(true);
        bare.Get("/ready", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"ok":true})", "application/json");
        });
        // Port 0 is not used here; bind_to_any_port picks a free port and returns it.
        bare_port = bare.bind_to_any_port("127.0.0.1");
        bare_thread = std::thread([this] { bare.listen_after_bind(); });
    }
    ~Servers()
    {
        // Both servers are stopped before their threads are joined, and the data directory is
        // removed only after the backend has stopped.
        backend->stop();
        backend_thread.join();
        bare.stop();
        bare_thread.join();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::unique_ptr<BackendServer> backend;
    std::thread backend_thread;
    std::string token;
    httplib::Server bare;
    int bare_port = 0;
    std::thread bare_thread;
};

// Set by main for the length of the run, so the benchmark functions can reach the servers.
Servers *servers = nullptr;

void run_load(benchmark::State &state, const std::string &url, const std::string &path, const httplib::Headers &headers)
{
    // One keep-alive connection per load thread, like a client that reuses
    // its connection.
    httplib::Client client(url);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        const auto reply = client.Get(path, headers);
        // The first failed request ends that thread's run, so a broken server is reported, not
        // timed.
        if (!reply || reply->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
    // Items are requests, so the report shows requests per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_BareLibrary(benchmark::State &state)
{
    run_load(state, "http://127.0.0.1:" + std::to_string(servers->bare_port), "/ready", {});
}

void BM_Ready(benchmark::State &state)
{
    run_load(state, servers->backend->url(), "/ready", {});
}

void BM_HistoryPage(benchmark::State &state)
{
    run_load(state, servers->backend->url(), "/api/desktop/history?limit=50",
             {{"Authorization", "Bearer " + servers->token}});
}

}  // namespace

// Four threads each hold their own connection. Real time is used because the threads mostly wait
// on sockets, not the CPU.
BENCHMARK(BM_BareLibrary)->Threads(4)->UseRealTime();
BENCHMARK(BM_Ready)->Threads(4)->UseRealTime();
BENCHMARK(BM_HistoryPage)->Threads(4)->UseRealTime();

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Built after Initialize, so bad flags fail before any server starts. Destroyed as main
    // returns, after Shutdown.
    Servers running;
    servers = &running;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    servers = nullptr;
    return 0;
}
