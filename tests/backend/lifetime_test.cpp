// Stopping the server from another thread, as the signal handler of
// orvik-backend does, while the thread that served destroys it as soon as
// serving returns.

#include "backend_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvik::backend::testing {
namespace {

TEST(ServerLifetime, TheOwnerMayDestroyTheServerOnceServingReturnsWhileAnotherThreadStopsIt)
{
    // The race is narrow: the stopping thread must still be inside stop()
    // when serving returns. Spinning threads crowd the cores, as a busy
    // machine does, so it is often preempted there.
    std::atomic<bool> crowding{true};
    std::vector<std::thread> crowd;
    for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i) {
        crowd.emplace_back([&crowding] {
            while (crowding.load(std::memory_order_relaxed)) {
            }
        });
    }
    for (int round = 0; round < 40; ++round) {
        const auto dir = make_temp_dir();
        BackendOptions options;
        options.data_dir = dir;
        options.port = 0;
        options.log = [](const std::string &) {};
        // Few workers: the serving thread's side of stopping is then quick.
        options.request_threads = 1;
        options.max_inbox_streams = 0;
        auto server =
            std::make_unique<BackendServer>(std::move(options), std::make_unique<ScriptedRecognizer>("words"));
        server->bind();
        BackendServer *raw = server.get();
        std::thread stopper([raw] { raw->stop(); });
        server->serve();
        server.reset();  // while `stopper` may still be inside stop()
        stopper.join();
        std::filesystem::remove_all(dir);
    }
    crowding = false;
    for (auto &t : crowd)
        t.join();
}

}  // namespace
}  // namespace orvik::backend::testing
