#pragma once
// A service on loopback that answers each call with the answers the test
// set for it, in turn (the last one again once the rest are used), and
// notes every call it got as "<method> <path> <authorization>". An answer
// can be held back until the test lets it go, so that it arrives after a
// later one; a call can also be handed to a handler of the test's own, for
// answers such as event streams.

#include <httplib.h>

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace orvik::test {

class ScriptedService {
public:
    ScriptedService()
    {
        const auto handler = [this](const httplib::Request &req, httplib::Response &res) { serve(req, res); };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.Delete(".*", handler);
        // One call a connection: stopping does not wait for idle ones.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Stopping is only heard once the server listens.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~ScriptedService()
    {
        release();
        server_.stop();
        thread_.join();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // `call` is "<method> <path>". A held answer waits for release().
    void answer(const std::string &call, int status, const std::string &body, bool held = false)
    {
        const std::lock_guard lock(mutex_);
        answers_[call].push_back({status, body, held});
    }

    // Hands every `call` to `handler`, which answers it as it likes.
    void handle(const std::string &call, httplib::Server::Handler handler)
    {
        const std::lock_guard lock(mutex_);
        handlers_[call] = std::move(handler);
    }

    // Lets every held answer go.
    void release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        releasedChanged_.notify_all();
    }

    QStringList calls()
    {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void serve(const httplib::Request &req, httplib::Response &res)
    {
        const std::string call = req.method + " " + req.path;
        std::unique_lock lock(mutex_);
        calls_ << QString::fromStdString(call + " " + req.get_header_value("Authorization"));
        if (const auto own = handlers_.find(call); own != handlers_.end()) {
            const httplib::Server::Handler handler = own->second;
            lock.unlock();
            handler(req, res);
            return;
        }
        auto found = answers_.find(call);
        if (found == answers_.end() || found->second.empty()) {
            res.status = 404;
            return;
        }
        const Answer answer = found->second.front();
        if (found->second.size() > 1)
            found->second.pop_front();
        if (answer.held)
            releasedChanged_.wait(lock, [this] { return released_; });
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
    }

    struct Answer {
        int status;
        std::string body;
        bool held;
    };

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    std::map<std::string, std::deque<Answer>> answers_;
    std::map<std::string, httplib::Server::Handler> handlers_;
    QStringList calls_;
};

}  // namespace orvik::test
