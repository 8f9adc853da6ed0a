#pragma once
// A real orvik-backend served over loopback inside the test process, with a
// clock the test can move forward and a recogniser of the test's choosing.

#include "backend/backend_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvik::backend::testing {

// Answers every recording with the same words.
class ScriptedRecognizer final : public Recognizer {
public:
    explicit ScriptedRecognizer(std::string words) : words_(std::move(words)) {}
    std::string provider() const override { return "scripted"; }
    std::string language() const override { return "en"; }
    std::expected<std::string, std::string> recognize(std::span<const std::int16_t>) override { return words_; }

private:
    std::string words_;
};

struct Reply {
    int status = 0;
    nlohmann::json json;  // discarded when the body is not JSON
    std::string body;
};

class LocalBackend {
public:
    // Starts a server on a fresh data directory (or `data_dir` to reuse one).
    explicit LocalBackend(BackendOptions options = {}, std::unique_ptr<Recognizer> recognizer = nullptr,
                          std::filesystem::path data_dir = {});
    ~LocalBackend();

    void advance_clock(std::chrono::milliseconds by) { offset_ms_ += by.count(); }

    const std::filesystem::path &data_dir() const { return data_dir_; }
    const std::string &url() const { return server_->url(); }
    BackendContext &context() { return server_->context(); }
    // Log lines written so far.
    std::vector<std::string> log_lines();

    // Registers a device and returns its session token. A new device for
    // an account that already exists is confirmed as its owner would, with
    // the admin tool's request.
    std::string sign_in(const std::string &email, const std::string &device = "Test PC");
    // The owner's confirmation of the sign-in waiting for `email` (and the
    // device, when given), as `orvik-backend confirm` sends it.
    Reply confirm_sign_in(const std::string &email, const std::string &device_id = {});

    Reply get(const std::string &path, const std::string &token = {});
    Reply del(const std::string &path, const std::string &token = {});
    Reply post_json(const std::string &path, const nlohmann::json &body, const std::string &token = {});
    Reply put_json(const std::string &path, const nlohmann::json &body, const std::string &token = {});
    Reply post_form(const std::string &path, const httplib::MultipartFormDataItems &form,
                    const std::string &token = {});

    // Stops the server (the data directory stays for a restart).
    void stop();
    // Starts a server again on the same data directory and port, as a
    // restarted service would come back (after stop(), or in place of the
    // running one).
    void restart();

private:
    httplib::Headers auth(const std::string &token) const;
    static Reply wrap(const httplib::Result &result);

    std::filesystem::path data_dir_;
    bool own_dir_ = false;
    std::atomic<std::int64_t> offset_ms_{0};
    std::mutex log_mutex_;
    std::vector<std::string> log_;
    void start();

    BackendOptions options_;
    std::unique_ptr<Recognizer> recognizer_;  // the first start's; later ones answer with test words
    std::unique_ptr<BackendServer> server_;
    std::thread thread_;
};

// A fresh empty directory under the system's temporary folder.
std::filesystem::path make_temp_dir();

}  // namespace orvik::backend::testing
