#pragma once
// The one HTTP client the native layer uploads with. Requests from any
// number of threads share its connection pool.

#include <QByteArray>
#include <QString>

#include <expected>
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

struct HttpClientSettings {
    long total_timeout_s = 120;
    long connect_timeout_s = 30;
    long idle_connection_s = 90;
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

private:
    struct Impl;
    explicit HttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The process-wide client, built on first use. A failed build is reported
// and tried again on the next call.
std::expected<HttpClient *, QString> shared_http_client();

}  // namespace orvik::native
