#pragma once
// One running backend: the HTTP server with every endpoint, the database in
// the data directory, the recogniser, and the retention sweep.

#include "backend/backend_context.h"
#include "backend/backend_options.h"
#include "backend/recognizer.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orvik::backend {

class GuardedServer;

class BackendServer {
public:
    // Opens (or creates) the data directory and its database. Throws
    // std::runtime_error with a readable message when that fails.
    BackendServer(BackendOptions options, std::unique_ptr<Recognizer> recognizer, Clock clock = system_clock());
    ~BackendServer();
    BackendServer(const BackendServer &) = delete;
    BackendServer &operator=(const BackendServer &) = delete;

    // Binds the listening socket and returns the port; throws when the
    // address is taken or invalid.
    int bind();
    // Serves until stop() is called from another thread.
    void serve();
    // Safe from any thread and more than once; every caller returns only
    // once the server has fully stopped, so the owner may then destroy it.
    void stop();

    // "http://127.0.0.1:PORT" once bound.
    const std::string &url() const { return ctx_->local_url; }
    BackendContext &context() { return *ctx_; }

private:
    void sweep_loop();

    std::unique_ptr<BackendContext> ctx_;
    std::unique_ptr<GuardedServer> server_;
    std::thread sweeper_;
    // Held for the whole of stop(): a second caller (the destructor, while a
    // signal handler's stop is still joining) waits for the first.
    std::mutex stop_mutex_;
    std::mutex sweep_mutex_;
    std::condition_variable sweep_wake_;
    // Guarded by sweep_mutex_: a stop that races the start of serve() must
    // not miss the listener.
    bool serving_ = false;
    bool stopped_ = false;
    std::atomic<bool> listen_returned_{false};
};

// Files the command-line tools use to find and authorise against a running
// instance.
std::filesystem::path admin_token_file(const std::filesystem::path &data_dir);
std::filesystem::path server_url_file(const std::filesystem::path &data_dir);

}  // namespace orvik::backend
