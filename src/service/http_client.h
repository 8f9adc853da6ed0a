#pragma once
// The one HTTP client the native layer uploads with. Requests from any
// number of threads share its connection pool.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvik::native {

struct MultipartPart {
    QByteArray name;
    QByteArray data;
    QByteArray filename;      // a file part when not empty
    QByteArray content_type;  // file parts only
};

struct HttpReply {
    long status = 0;
    QByteArray body;
    // Set when the status line arrived but the body could not be read whole.
    std::optional<QString> body_error;
};

// The head of a streamed reply: the final status after redirects and the
// body size the server announced, when it announced one.
struct StreamedReply {
    long status = 0;
    std::optional<std::int64_t> content_length;
};

// Receives a success reply's body as it arrives; returning false aborts.
using BodySink = std::function<bool(const StreamedReply &head, QByteArrayView chunk)>;

struct HttpClientSettings {
    long total_timeout_s = 120;  // 0: no limit on the whole transfer
    long connect_timeout_s = 30;
    long idle_connection_s = 90;
    // A transfer slower than this many bytes per second for `low_speed_time_s`
    // seconds is abandoned (0: never).
    long low_speed_limit_bytes = 0;
    long low_speed_time_s = 0;
};

class HttpClient {
public:
    static std::expected<std::unique_ptr<HttpClient>, QString> create(const HttpClientSettings &settings = {});
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // POSTs a multipart form. Fails only when no response arrived at all;
    // the description never contains the request's headers.
    std::expected<HttpReply, QString> post_multipart(const QByteArray &url, const std::vector<QByteArray> &headers,
                                                     const std::vector<MultipartPart> &parts) const;

    // GETs `url`, following redirects (never from HTTPS down to HTTP), and
    // hands the body of a 2xx reply to `sink` chunk by chunk; the body of any
    // other status is dropped. Fails when the transfer did not complete, when
    // the sink aborted it, or when `cancel` became true.
    std::expected<StreamedReply, QString> get_streamed(const QByteArray &url, const std::vector<QByteArray> &headers,
                                                       const BodySink &sink,
                                                       const std::atomic_bool *cancel = nullptr) const;

private:
    struct Impl;
    explicit HttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The process-wide client, built on first use. A failed build is reported
// and tried again on the next call.
std::expected<HttpClient *, QString> shared_http_client();

// Ends every transfer that is running now, of every client, within a moment:
// the process is quitting and nobody waits for their answers any more.
// Transfers started afterwards are not affected.
void abandon_running_transfers();

}  // namespace orvik::native
