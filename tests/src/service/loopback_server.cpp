/*
 * A well-behaved HTTP server on loopback, built on httplib, that records every POST and GET and
 * answers each with one scripted reply. Each record holds the path and the Authorization header,
 * plus the name, filename, type and content of each part of a multipart form. Handlers run on the
 * server's thread while tests read records and change the reply from their own, so the mutex
 * guards both requests_ and reply_. The constructor returns only once the server is listening, so
 * a test may connect at once.
 */
#include "tests/src/service/loopback_server.h"

#include <chrono>

namespace orvik::test {

LoopbackServer::LoopbackServer()
{
    server_.Post(".*",
                 [this](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                     RecordedRequest recorded;
                     recorded.path = req.path;
                     recorded.has_authorization = req.has_header("Authorization");
                     recorded.authorization = req.get_header_value("Authorization");
                     if (req.is_multipart_form_data()) {
                         // The first callback opens a part with empty content at each new part,
                         // and the second appends to the latest part, so one part's chunks join in
                         // order.
                         reader(
                             [&](const httplib::MultipartFormData &file) {
                                 recorded.parts.push_back({file.name, file.filename, file.content_type, {}});
                                 return true;
                             },
                             [&](const char *data, size_t length) {
                                 recorded.parts.back().content.append(data, length);
                                 return true;
                             });
                     } else {
                         // Other bodies are still read to the end, then dropped.
                         reader([](const char *, size_t) { return true; });
                     }
                     // The lock is taken only after the body is read, so a slow upload does not
                     // block the test's reads.
                     std::lock_guard lock(mutex_);
                     requests_.push_back(std::move(recorded));
                     res.status = reply_.status;
                     res.set_content(reply_.body, reply_.content_type);
                 });
    // GET requests (readiness checks) are recorded and answered alike.
    server_.Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
        RecordedRequest recorded;
        recorded.path = req.path;
        recorded.has_authorization = req.has_header("Authorization");
        recorded.authorization = req.get_header_value("Authorization");
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(recorded));
        res.status = reply_.status;
        res.set_content(reply_.body, reply_.content_type);
    });
    // One request per connection, so that stopping never waits for an idle
    // keep-alive connection of the client's pool.
    server_.set_keep_alive_max_count(1);
    // Binds to a free port on the loopback address and returns the port it got.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits in 1 ms steps until the listening thread is running.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer()
{
    // stop makes listen_after_bind return, so the join that follows can finish.
    server_.stop();
    thread_.join();
}

void LoopbackServer::reply_with(ScriptedReply reply)
{
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

std::vector<RecordedRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(mutex_);
    // A copy taken under the lock, so the caller can use it while new requests arrive.
    return requests_;
}

RecordedRequest LoopbackServer::last_request() const
{
    std::lock_guard lock(mutex_);
    // With nothing recorded yet, an empty record comes back.
    return requests_.empty() ? RecordedRequest{} : requests_.back();
}

}  // namespace orvik::test
