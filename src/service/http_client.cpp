/*
 * Wraps libcurl for two kinds of request: a multipart POST whose reply is collected whole up to a
 * cap, and a GET whose 2xx body is streamed into a caller's sink. Each request builds its own easy
 * handle, which RAII deleters own. apply_limits attaches every handle to the one curl share object
 * held in Impl, so connections, DNS answers and TLS sessions carry over between requests on any
 * thread, guarded by Impl's per-kind mutexes. Progress callbacks poll a process-wide epoch
 * counter, which abandon_running_transfers bumps to make every transfer started before it abort.
 */
#include "src/service/http_client.h"

#include <curl/curl.h>

#include <array>
#include <cstring>
#include <mutex>

namespace orvik::native {
namespace {

// These deleters let unique_ptr free curl's objects on every return path, including the early
// error returns in the request methods.
struct CurlEasyDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct CurlMimeDeleter {
    void operator()(curl_mime *m) const { curl_mime_free(m); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Streams a file part straight from the caller's buffer instead of copying it.
struct PartReader {
    // data points at a MultipartPart's bytes, which must stay alive and unchanged until
    // curl_easy_perform returns; offset is the next byte to hand out.
    const QByteArray *data;
    qsizetype offset = 0;

    // Copies at most size*items bytes from offset and advances it; at the end it returns 0, which
    // curl takes as the end of the part. Example: 10 bytes read through a 4-byte buffer give 4, 4,
    // 2, then 0.
    static size_t read(char *buffer, size_t size, size_t items, void *self)
    {
        auto *r = static_cast<PartReader *>(self);
        const size_t left = static_cast<size_t>(r->data->size() - r->offset);
        const size_t n = std::min(left, size * items);
        std::memcpy(buffer, r->data->constData() + r->offset, n);
        r->offset += static_cast<qsizetype>(n);
        return n;
    }
    // Only absolute seeks inside the data are honoured, which is what curl needs to rewind a part
    // and send it again; any other seek reports that seeking is impossible.
    static int seek(void *self, curl_off_t offset, int origin)
    {
        auto *r = static_cast<PartReader *>(self);
        if (origin != SEEK_SET || offset < 0 || offset > r->data->size())
            return CURL_SEEKFUNC_CANTSEEK;
        r->offset = static_cast<qsizetype>(offset);
        return CURL_SEEKFUNC_OK;
    }
};

// The service answers a few kilobytes of JSON; a reply that keeps coming is
// cut off instead of being held in memory whole.
constexpr qsizetype kMaxReplyBytes = 8 * 1024 * 1024;

struct BodyCollector {
    QByteArray body;
    bool too_large = false;

    // The check runs before appending, so body never grows past kMaxReplyBytes; a chunk that would
    // cross the cap is dropped whole. too_large lets post_multipart tell this abort from a network
    // failure, since returning fewer bytes than offered makes curl end with a write error.
    static size_t collect(char *data, size_t size, size_t items, void *self)
    {
        auto *c = static_cast<BodyCollector *>(self);
        const auto bytes = static_cast<qsizetype>(size * items);
        if (c->body.size() + bytes > kMaxReplyBytes) {
            c->too_large = true;
            return 0;  // aborts the transfer
        }
        c->body.append(data, bytes);
        return size * items;
    }
};

// Each abandonment starts a new epoch; a transfer gives up once the epoch it
// started in is over.
std::atomic<std::uint64_t> transfer_epoch{0};

struct EpochWatch {
    // Captures the epoch when the watch is constructed, so it must be built just before the
    // transfer it guards; one abandon_running_transfers call after that makes abandoned() true for
    // good.
    std::uint64_t started = transfer_epoch.load();

    bool abandoned() const { return transfer_epoch.load() != started; }
    // A nonzero return from curl's transfer-info callback aborts the transfer; curl calls it
    // periodically even while no data flows, so an abandoned transfer stops soon.
    static int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<const EpochWatch *>(self)->abandoned() ? 1 : 0;
    }
};

// Reads the status and announced body size from a handle that has started receiving; curl reports
// -1 for an unknown length, which leaves content_length empty.
StreamedReply reply_head(CURL *easy)
{
    StreamedReply head;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        head.content_length = static_cast<std::int64_t>(length);
    return head;
}

// Serves as userdata for both the write and the progress callback of one get_streamed call; head
// is filled on the first body chunk, and delivering records whether that reply's body goes to the
// sink.
struct StreamState {
    CURL *easy = nullptr;
    const BodySink *sink = nullptr;
    const std::atomic_bool *cancel = nullptr;
    EpochWatch epoch;
    std::optional<StreamedReply> head;  // known once the first body byte arrived
    bool delivering = false;

    static size_t write(char *data, size_t size, size_t items, void *self)
    {
        auto *s = static_cast<StreamState *>(self);
        const size_t n = size * items;
        if (!s->head) {
            // Redirect bodies never reach this callback, so this is the final reply.
            s->head = reply_head(s->easy);
            s->delivering = s->head->status >= 200 && s->head->status < 300;
        }
        // A non-2xx body is consumed and discarded by reporting every byte as handled, so the
        // transfer still completes and its status can be returned.
        if (!s->delivering)
            return n;
        // A sink returning false makes the write report zero bytes, which curl turns into a failed
        // transfer, so get_streamed returns an error.
        return (*s->sink)(*s->head, QByteArrayView(data, static_cast<qsizetype>(n))) ? n : 0;
    }

    static int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto *s = static_cast<StreamState *>(self);
        // cancel may be null, in which case only abandonment can stop the transfer.
        return (s->cancel && s->cancel->load()) || s->epoch.abandoned() ? 1 : 0;
    }
};

// The shared connection pool and the time limits every request keeps.
void apply_limits(CURL *h, const HttpClientSettings &s, CURLSH *share)
{
    curl_easy_setopt(h, CURLOPT_SHARE, share);
    // NOSIGNAL keeps curl from using signals for its timeouts, which is needed when handles run on
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, s.total_timeout_s);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, s.connect_timeout_s);
    curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, s.idle_connection_s);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, s.low_speed_limit_bytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, s.low_speed_time_s);
}

}  // namespace

// Owns the share handle. locks holds one mutex per curl_lock_data value, and lock/unlock index it
// by the kind curl names, so threads contend only over the same kind of shared data. The access
// argument is ignored, so shared reads are also taken exclusively.
struct HttpClient::Impl {
    HttpClientSettings settings;
    CURLSH *share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    ~Impl()
    {
        if (share)
            curl_share_cleanup(share);
    }

    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self)
    {
        static_cast<Impl *>(self)->locks[data].lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *self) { static_cast<Impl *>(self)->locks[data].unlock(); }
};

std::expected<std::unique_ptr<HttpClient>, QString> HttpClient::create(const HttpClientSettings &settings)
{
    // The function-local static runs curl_global_init once per process, thread-safely, and keeps
    // its result for every later call.
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK)
        return std::unexpected(QString::fromUtf8(curl_easy_strerror(global)));

    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    impl->share = curl_share_init();
    if (!impl->share)
        return std::unexpected(QStringLiteral("could not create the connection pool"));
    // Connections, DNS answers and TLS sessions are reused across uploads.
    for (curl_lock_data data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
        if (const CURLSHcode rc = curl_share_setopt(impl->share, CURLSHOPT_SHARE, data); rc != CURLSHE_OK)
            return std::unexpected(QString::fromUtf8(curl_share_strerror(rc)));
    }
    curl_share_setopt(impl->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
    curl_share_setopt(impl->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
    // The Impl keeps this heap address after the unique_ptr moves into HttpClient, so the lock
    // callbacks keep a valid pointer for the client's lifetime.
    curl_share_setopt(impl->share, CURLSHOPT_USERDATA, impl.get());
    return std::unique_ptr<HttpClient>(new HttpClient(std::move(impl)));
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::~HttpClient() = default;

std::expected<HttpReply, QString> HttpClient::post_multipart(const QByteArray &url,
                                                             const std::vector<QByteArray> &headers,
                                                             const std::vector<MultipartPart> &parts) const
{
    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
    if (!easy)
        return std::unexpected(QStringLiteral("could not start a request"));
    CURL *h = easy.get();

    std::unique_ptr<curl_mime, CurlMimeDeleter> mime(curl_mime_init(h));
    // reserve stops the vector from reallocating, so the &readers.back() pointers handed to curl
    // stay valid as parts are added; readers lives until after curl_easy_perform.
    std::vector<PartReader> readers;
    readers.reserve(parts.size());
    for (const auto &p : parts) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        curl_mime_name(part, p.name.constData());
        if (p.filename.isEmpty()) {
            // A part without a filename is a plain form field, and curl copies its bytes at this
            // call.
            curl_mime_data(part, p.data.constData(), static_cast<size_t>(p.data.size()));
            continue;
        }
        readers.push_back(PartReader{&p.data});
        // A file part is read through PartReader, with its size given up front so curl knows the
        // part's length without copying it.
        curl_mime_data_cb(part, p.data.size(), &PartReader::read, &PartReader::seek, nullptr, &readers.back());
        curl_mime_filename(part, p.filename.constData());
        curl_mime_type(part, p.content_type.constData());
    }

    curl_slist *raw_headers = nullptr;
    for (const auto &header : headers)
        raw_headers = curl_slist_append(raw_headers, header.constData());
    // No "Expect: 100-continue" round trip before the body.
    raw_headers = curl_slist_append(raw_headers, "Expect:");
    std::unique_ptr<curl_slist, CurlSlistDeleter> header_list(raw_headers);

    HttpReply reply;
    BodyCollector collector;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    apply_limits(h, impl_->settings, impl_->share);
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &BodyCollector::collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &collector);
    EpochWatch epoch;
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &EpochWatch::progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &epoch);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(h);
    // status stays 0 when no response line arrived at all.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(collector.body);
    // too_large is checked first because the cap's abort also shows up as a failing rc. The body
    // is cleared so a truncated reply is never passed on; kMaxReplyBytes / (1024 * 1024) gives 8,
    // so the message reads "the reply is larger than 8 MiB".
    if (collector.too_large) {
        reply.body.clear();
        reply.body_error = QStringLiteral("the reply is larger than %1 MiB").arg(kMaxReplyBytes / (1024 * 1024));
    } else if (rc != CURLE_OK) {
        // Uses the error buffer when curl filled it with a detailed message, otherwise the generic
        // text for the code.
        const QString description = QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc));
        if (reply.status == 0)
            return std::unexpected(description);
        reply.body_error = description;  // headers arrived, the body did not
    }
    return reply;
}

std::expected<StreamedReply, QString> HttpClient::get_streamed(const QByteArray &url,
                                                               const std::vector<QByteArray> &headers,
                                                               const BodySink &sink,
                                                               const std::atomic_bool *cancel) const
{
    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
    if (!easy)
        return std::unexpected(QStringLiteral("could not start a request"));
    CURL *h = easy.get();

    curl_slist *raw_headers = nullptr;
    for (const auto &header : headers)
        raw_headers = curl_slist_append(raw_headers, header.constData());
    std::unique_ptr<curl_slist, CurlSlistDeleter> header_list(raw_headers);

    StreamState state{.easy = h, .sink = &sink, .cancel = cancel};
    char error[CURL_ERROR_SIZE] = {};
    // An https URL may only be redirected to https, while an http URL may be redirected to either
    // scheme.
    const bool secure = url.startsWith("https:");
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    // More than ten redirects fails the transfer.
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    apply_limits(h, impl_->settings, impl_->share);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &StreamState::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &StreamState::progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(h);
    // This also covers sink aborts, cancellation and abandonment, since each ends the transfer
    // through a callback.
    if (rc != CURLE_OK)
        return std::unexpected(QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc)));
    // With an empty body nothing reached the sink, so the head is read now.
    return state.head ? *state.head : reply_head(h);
}

// The mutex serialises first use so only one client is built; a failed create leaves client empty,
// so the next call tries again.
std::expected<HttpClient *, QString> shared_http_client()
{
    static std::mutex mutex;
    static std::unique_ptr<HttpClient> client;
    std::lock_guard lock(mutex);
    if (!client) {
        auto created = HttpClient::create();
        if (!created)
            return std::unexpected(created.error());
        client = std::move(*created);
    }
    return client.get();
}

void abandon_running_transfers()
{
    // Running transfers see the new value in their next progress callback and abort; transfers
    // started later capture it as their own epoch.
    ++transfer_epoch;
}

}  // namespace orvik::native
