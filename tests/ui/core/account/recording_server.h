#pragma once
// An account service stand-in on loopback: records each request (method,
// path, Authorization, JSON body) and answers every one with the scripted
// status and body.

#include <httplib.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvik::test {

class RecordingServer {
public:
    struct Request {
        std::string method, path, authorization;  // path as sent, still encoded
        QJsonObject body;
        bool hasBody = false;
    };

    RecordingServer()
    {
        const auto record = [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(mutex_);
            const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
            requests_.push_back(
                {req.method, req.target, req.get_header_value("Authorization"), body.object(), body.isObject()});
            res.status = status_;
            res.set_content(body_, "application/json");
        };
        server_.Get(".*", record);
        server_.Post(".*", record);
        server_.Delete(".*", record);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() before the server runs would be lost and the join would hang.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RecordingServer()
    {
        server_.stop();
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
    void answer(int status, std::string body)
    {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    Request last()
    {
        std::lock_guard lock(mutex_);
        return requests_.empty() ? Request{} : requests_.back();
    }
    size_t count()
    {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Request> requests_;
    int status_ = 200;
    std::string body_ = "{}";
};

}  // namespace orvik::test
