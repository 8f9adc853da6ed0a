#include "backend/backend_server.h"

#include "backend/guarded_server.h"
#include "backend/http_support.h"
#include "backend/routes.h"
#include "backend/secure_token.h"
#include "backend/time_format.h"

#include <httplib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace orvik::backend {

namespace {

constexpr auto sweep_interval = std::chrono::hours(1);

// Writes a small file readable by its owner only, replacing it whole.
void write_private_file(const std::filesystem::path &file, const std::string &content)
{
    const auto temporary = file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("could not write " + temporary + ": " + std::strerror(errno));
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), file.c_str()) != 0)
        throw std::runtime_error("could not write " + file.string() + ": " + std::strerror(errno));
}

std::string fallback_detail(int status)
{
    switch (status) {
    case 400: return "Bad request";
    case 408: return "Request took too long";
    case 404: return "Not found";
    case 405: return "Method not allowed";
    case 413: return "Request is too large";
    case 414: return "Request address is too long";
    case 416: return "Range not satisfiable";
    default: return status >= 500 ? "Internal server error" : "Request failed";
    }
}

bool loopback_address(const std::string &host)
{
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

// The name in a Host header, lower-case and without its port; empty when
// the header is malformed.
std::string host_name(const std::string &header)
{
    std::string host = header;
    std::ranges::transform(host, host.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string::size_type name_end = host.starts_with('[') ? host.find(']') : host.find(':');
    if (host.starts_with('[')) {
        if (name_end == std::string::npos)
            return {};
        ++name_end;
    }
    if (name_end == std::string::npos || name_end == host.size())
        return host;
    const std::string port = host.substr(name_end + 1);
    if (host[name_end] != ':' || port.empty() ||
        !std::ranges::all_of(port, [](unsigned char c) { return std::isdigit(c); }))
        return {};
    return host.substr(0, name_end);
}

// A server on a loopback address answers only requests that name this
// computer: a web page whose own name was pointed at 127.0.0.1 (DNS
// rebinding) still sends its own name.
bool allowed_host(const std::string &header, const std::string &listen_host)
{
    if (!loopback_address(listen_host))
        return true;
    const std::string name = host_name(header);
    return name == "localhost" || name == "127.0.0.1" || name == "[::1]" || name == listen_host ||
           name == "[" + listen_host + "]";
}

}  // namespace

std::filesystem::path admin_token_file(const std::filesystem::path &data_dir)
{
    return data_dir / "admin-token";
}

std::filesystem::path server_url_file(const std::filesystem::path &data_dir)
{
    return data_dir / "server-url";
}

void BackendContext::log(const std::string &line) const
{
    if (options.log) {
        options.log(line);
        return;
    }
    std::cerr << iso8601_utc(to_unix_ms(std::chrono::system_clock::now())) << " orvik-backend: " << line << std::endl;
}

BackendServer::BackendServer(BackendOptions options, std::unique_ptr<Recognizer> recognizer, Clock clock)
{
    std::error_code ec;
    std::filesystem::create_directories(options.data_dir, ec);
    if (ec)
        throw std::runtime_error("could not create " + options.data_dir.string() + ": " + ec.message());
    std::filesystem::permissions(options.data_dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    auto db = Database::open(options.data_dir / "orvik-backend.sqlite3");
    ctx_ = std::make_unique<BackendContext>(std::move(options), std::move(recognizer), std::move(clock), std::move(db));
    ctx_->history.purge_expired();

    ConnectionLimits limits = ctx_->options.connections;
    limits.workers = ctx_->options.max_inbox_streams + ctx_->options.request_threads;
    server_ = std::make_unique<GuardedServer>(limits, [this](const httplib::Request &req) {
        const auto &o = ctx_->options;
        const bool upload = req.method == "POST" && req.path == "/api/desktop/transcribe";
        return upload ? o.max_request_bytes : std::min(o.max_json_request_bytes, o.max_request_bytes);
    });
    // What the Keep-Alive header announces; the server enforces it.
    server_->set_keep_alive_timeout(
        std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits.idle_timeout).count()));
    // Replies go out in a few small writes (headers, body, stream events);
    // without this each one can wait for the peer's delayed ACK.
    server_->set_tcp_nodelay(true);
    server_->set_read_timeout(30);
    server_->set_payload_max_length(ctx_->options.max_request_bytes);
    // Errors the library answers itself (unknown path, oversized body) get
    // the same JSON shape as the handlers' own.
    server_->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            // A body cut short for its size or pace is reported by the
            // library as a plain 400.
            switch (GuardedServer::current_body_refusal()) {
            case BodyRefusal::none: break;
            case BodyRefusal::too_large: res.status = 413; break;
            case BodyRefusal::too_slow: res.status = 408; break;
            }
            if (GuardedServer::current_body_refusal() != BodyRefusal::none)
                res.set_header("Connection", "close");
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            send_error(res, res.status, fallback_detail(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // A client that waits for "100 Continue" before sending a body gets the
    // refusal instead when the body it announced is too large.
    server_->set_expect_100_continue_handler([](const httplib::Request &, httplib::Response &res) {
        if (GuardedServer::current_body_refusal() != BodyRefusal::too_large)
            return 100;
        res.status = 413;
        res.set_header("Connection", "close");
        return 413;
    });
    server_->set_exception_handler([this](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {
        }
        ctx_->log(req.method + " " + req.path + " failed: " + what);
        send_error(res, 500, "Internal server error");
    });
    server_->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (!allowed_host(req.get_header_value("Host"), ctx_->options.host)) {
            send_error(res, 403, "Requests must be addressed to localhost, 127.0.0.1 or [::1]");
            return httplib::Server::HandlerResponse::Handled;
        }
        // A recording may be 32 MiB: only a signed-in device gets it read.
        if (req.method == "POST" && req.path == "/api/desktop/transcribe" && !require_session(*ctx_, req, res))
            return httplib::Server::HandlerResponse::Handled;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The path only: query strings can hold an inbox token or a confirmation
    // code, which never go to the log.
    server_->set_logger([this](const httplib::Request &req, const httplib::Response &res) {
        if (req.path != "/ready")
            ctx_->log(req.method + " " + req.path + " " + std::to_string(res.status));
    });

    add_readiness_routes(*server_, *ctx_);
    add_auth_routes(*server_, *ctx_);
    add_transcribe_routes(*server_, *ctx_);
    add_settings_routes(*server_, *ctx_);
    add_transform_routes(*server_, *ctx_);
    add_history_routes(*server_, *ctx_);
    add_inbox_routes(*server_, *ctx_);
    add_telegram_routes(*server_, *ctx_);
    add_admin_routes(*server_, *ctx_);
}

BackendServer::~BackendServer()
{
    stop();
}

int BackendServer::bind()
{
    const auto &o = ctx_->options;
    const int port =
        o.port == 0 ? server_->bind_to_any_port(o.host) : (server_->bind_to_port(o.host, o.port) ? o.port : -1);
    if (port < 0) {
        throw std::runtime_error("could not listen on " + o.host + ":" + std::to_string(o.port) +
                                 " (address in use or not available)");
    }
    server_->widen_listen_backlog();
    const bool wildcard = o.host == "0.0.0.0" || o.host == "::";
    const std::string host =
        wildcard ? "127.0.0.1" : (o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host);
    ctx_->local_url = "http://" + host + ":" + std::to_string(port);
    ctx_->admin_token = random_token();
    write_private_file(admin_token_file(o.data_dir), ctx_->admin_token + "\n");
    write_private_file(server_url_file(o.data_dir), ctx_->local_url + "\n");
    return port;
}

void BackendServer::serve()
{
    {
        std::lock_guard lock(sweep_mutex_);
        if (stopped_)
            return;
        serving_ = true;
        sweeper_ = std::thread([this] { sweep_loop(); });
    }
    server_->listen_after_bind();
    listen_returned_ = true;
}

void BackendServer::stop()
{
    std::lock_guard stopping(stop_mutex_);
    bool was_serving = false;
    {
        std::lock_guard lock(sweep_mutex_);
        if (stopped_)
            return;
        stopped_ = true;
        was_serving = serving_;
    }
    // The listener may still be starting; stopping it before it runs would
    // leave it running for good.
    while (was_serving && !server_->is_running() && !listen_returned_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sweep_wake_.notify_all();
    ctx_->inbox.close_all();
    server_->stop();
    if (sweeper_.joinable())
        sweeper_.join();
}

void BackendServer::sweep_loop()
{
    std::unique_lock lock(sweep_mutex_);
    while (!sweep_wake_.wait_for(lock, sweep_interval, [this] { return stopped_; })) {
        lock.unlock();
        try {
            ctx_->history.purge_expired();
        } catch (const std::exception &e) {
            ctx_->log(std::string("History retention sweep failed: ") + e.what());
        }
        lock.lock();
    }
}

}  // namespace orvik::backend
