#pragma once
// A dictation-service stand-in inside the test process: records every upload
// (parts in arrival order, headers) and answers with a scripted reply.

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvik::test {

struct RecordedPart {
    std::string name;
    std::string filename;
    std::string content_type;
    std::string content;
};

struct RecordedRequest {
    std::string path;
    std::string authorization;  // empty when the header is absent
    bool has_authorization = false;
    std::vector<RecordedPart> parts;
};

struct ScriptedReply {
    int status = 200;
    std::string body = R"({"text":"hello"})";
    std::string content_type = "application/json";
};

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();

    int port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void reply_with(ScriptedReply reply);
    std::vector<RecordedRequest> requests() const;
    RecordedRequest last_request() const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    ScriptedReply reply_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace orvik::test
