/*
 * Runs a real BackendServer on a background thread inside the test process and gives tests small
 * HTTP helpers against it. The constructor settles the data directory, which is either a fresh
 * temporary one it deletes later or the caller's. It also routes the server's log into a
 * mutex-guarded vector and sets port 0 before calling start(). start() builds the server, binds
 * it, stores the bound port back in options_ and serves on thread_, so a later restart() hands
 * that port to the next server. Each request helper opens a new httplib client on url() and turns
 * the outcome into a Reply through wrap().
 */
#include "backend_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvik::backend::testing {

std::filesystem::path make_temp_dir()
{
    // mkdtemp overwrites the trailing XXXXXX in place, so the same string is both the pattern and
    // the resulting path.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvik-backend-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

LocalBackend::LocalBackend(BackendOptions options, std::unique_ptr<Recognizer> recognizer,
                           std::filesystem::path data_dir)
{
    // An empty path means the fixture owns the directory and removes it on destruction; a caller's
    // directory survives, so another LocalBackend can reopen the same data.
    own_dir_ = data_dir.empty();
    data_dir_ = own_dir_ ? make_temp_dir() : data_dir;
    options.data_dir = data_dir_;
    // Port 0 lets the system choose a free port; start() replaces it with the one actually bound.
    options.port = 0;
    // The callback may run on the server thread while a test calls log_lines(), hence the lock.
    options.log = [this](const std::string &line) {
        std::lock_guard lock(log_mutex_);
        log_.push_back(line);
    };
    options_ = std::move(options);
    recognizer_ = std::move(recognizer);
    start();
}

void LocalBackend::start()
{
    // Only the first start gets the caller's recognizer: moving it leaves recognizer_ empty, so
    // every later start falls back to the scripted default words.
    auto recognizer =
        recognizer_ ? std::move(recognizer_) : std::make_unique<ScriptedRecognizer>("um so this is a test");
    // The offset is read on every call, so advance_clock() shifts the running server's time;
    // advancing by 60000 ms makes it see one minute later.
    Clock clock = [this] { return std::chrono::system_clock::now() + std::chrono::milliseconds(offset_ms_.load()); };
    server_ = std::make_unique<BackendServer>(options_, std::move(recognizer), std::move(clock));
    // Binding before the thread starts means url() is usable as soon as the constructor returns.
    options_.port = server_->bind();
    thread_ = std::thread([this] { server_->serve(); });
}

void LocalBackend::restart()
{
    stop();
    start();
}

LocalBackend::~LocalBackend()
{
    stop();
    if (own_dir_) {
        std::error_code ec;
        std::filesystem::remove_all(data_dir_, ec);
    }
}

void LocalBackend::stop()
{
    if (!server_)
        return;
    // The server is stopped first so that serve() returns and the join below can finish.
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    // Reset only after the join, because the serving thread uses the object until serve() returns.
    server_.reset();
}

std::vector<std::string> LocalBackend::log_lines()
{
    std::lock_guard lock(log_mutex_);
    return log_;
}

std::string LocalBackend::sign_in(const std::string &email, const std::string &device)
{
    const Reply reply =
        post_json("/api/auth/devices/register", {{"email", email}, {"device_name", device}, {"platform", "linux"}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    // A device that must wait for its owner is confirmed here through the admin route, using the
    // pending entry whose device name matches.
    if (reply.json.value("status", "") == "verification_required") {
        // Other attempts may be waiting too: the owner names this one.
        std::string device_id;
        for (const auto &pending : context().accounts.pending_sign_ins(email)) {
            if (pending.device_name == device)
                device_id = pending.device_id;
        }
        const Reply confirmed = confirm_sign_in(email, device_id);
        EXPECT_EQ(confirmed.status, 200) << confirmed.body;
    }
    // The token comes from the registration reply even when confirmation was needed; confirming
    // makes that same token usable.
    return reply.json.value("session_token", "");
}

Reply LocalBackend::confirm_sign_in(const std::string &email, const std::string &device_id)
{
    nlohmann::json body{{"email", email}};
    if (!device_id.empty())
        body["device_id"] = device_id;
    return post_json("/admin/confirm", body, context().admin_token);
}

httplib::Headers LocalBackend::auth(const std::string &token) const
{
    // An empty token sends no Authorization header, which is how tests reach routes unsigned.
    if (token.empty())
        return {};
    return {{"Authorization", "Bearer " + token}};
}

Reply LocalBackend::wrap(const httplib::Result &result)
{
    // A transport failure becomes status -1 with httplib's error text as the body, so status
    // assertions fail readably.
    if (!result)
        return {.status = -1, .json = {}, .body = httplib::to_string(result.error())};
    // Parsing with exceptions off yields a discarded value for a body that is not JSON.
    return {
        .status = result->status, .json = nlohmann::json::parse(result->body, nullptr, false), .body = result->body};
}

Reply LocalBackend::get(const std::string &path, const std::string &token)
{
    httplib::Client client(url());
    return wrap(client.Get(path, auth(token)));
}

Reply LocalBackend::del(const std::string &path, const std::string &token)
{
    httplib::Client client(url());
    return wrap(client.Delete(path, auth(token)));
}

Reply LocalBackend::post_json(const std::string &path, const nlohmann::json &body, const std::string &token)
{
    httplib::Client client(url());
    return wrap(client.Post(path, auth(token), body.dump(), "application/json"));
}

Reply LocalBackend::put_json(const std::string &path, const nlohmann::json &body, const std::string &token)
{
    httplib::Client client(url());
    return wrap(client.Put(path, auth(token), body.dump(), "application/json"));
}

Reply LocalBackend::post_form(const std::string &path, const httplib::MultipartFormDataItems &form,
                              const std::string &token)
{
    httplib::Client client(url());
    // A transcription upload may take longer to answer than an ordinary request, so the read
    // timeout is raised to 120 s.
    client.set_read_timeout(120);
    return wrap(client.Post(path, auth(token), form));
}

}  // namespace orvik::backend::testing
