// Connections over loopback from peers that misbehave: ones that stall in
// the middle of a request must not keep anyone else waiting, and must not
// stay open for ever; bodies larger than allowed are refused before they
// are read whole.

#include "backend_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace orvik::backend::testing {
namespace {

using namespace std::chrono_literals;

// Generous: what these tests wait for comes at once, or after a deadline of
// about a second; without the guards it would take 30 s or for ever.
constexpr auto answer_limit = 10s;

// A raw client socket, closed when it goes out of scope.
class RawConnection {
public:
    explicit RawConnection(const std::string &url)
    {
        const int port = std::stoi(url.substr(url.rfind(':') + 1));
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawConnection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool connected() const { return connected_; }

    bool send(const std::string &bytes) const
    {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // What the server sends until it closes the connection, waiting at most
    // `limit`; nothing when it neither answered nor closed by then.
    std::optional<std::string> answer(std::chrono::milliseconds limit) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string received;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return received;
            received.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

const std::string stalled_header = "GET /ready HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: ";

TEST(Connections, StalledConnectionsDoNotDelayOthers)
{
    LocalBackend backend;
    // More half-sent requests than the server has workers.
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 100; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(backend.url()));
        ASSERT_TRUE(stalled.back()->connected());
        ASSERT_TRUE(stalled.back()->send(stalled_header));
    }

    httplib::Client client(backend.url());
    client.set_connection_timeout(answer_limit);
    client.set_read_timeout(answer_limit);
    const auto reply = client.Get("/ready");
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, 200);
}

TEST(Connections, RequestsThatStallAreAnsweredAndClosed)
{
    LocalBackend backend({.connections = {.header_timeout = 1s, .body_grace = 1s}});
    const struct {
        const char *name;
        std::string sent;
    } cases[] = {
        {"header never finished", stalled_header},
        {"body stops early", "POST /api/auth/devices/register HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"email\""},
    };
    for (const auto &c : cases) {
        RawConnection connection(backend.url());
        ASSERT_TRUE(connection.send(c.sent)) << c.name;
        const auto answer = connection.answer(answer_limit);
        ASSERT_TRUE(answer) << c.name << ": no answer, connection still open";
        EXPECT_TRUE(answer->starts_with("HTTP/1.1 408 ")) << c.name << ": " << *answer;
    }
}

TEST(Connections, AtItsCapAPeersNewConnectionReplacesItsLongestStalledOne)
{
    LocalBackend backend({.connections = {.header_timeout = 60s, .max_connections_per_peer = 4}});
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 4; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(backend.url()));
        ASSERT_TRUE(stalled.back()->send(stalled_header));
    }
    // Each new connection closes the one that has stalled longest.
    EXPECT_EQ(backend.get("/ready").status, 200);
    EXPECT_EQ(stalled[0]->answer(answer_limit), "") << "the longest-stalled connection is still open";
    // Three stalled are left: the second newcomer is over the cap.
    for (int i = 0; i < 2; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(backend.url()));
        ASSERT_TRUE(stalled.back()->send(stalled_header));
    }
    EXPECT_EQ(stalled[1]->answer(answer_limit), "");
}

std::string chunked(const std::string &payload, std::size_t chunk_size)
{
    std::string out;
    for (std::size_t at = 0; at < payload.size(); at += chunk_size) {
        const std::string chunk = payload.substr(at, chunk_size);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        out += size + chunk + "\r\n";
    }
    return out;
}

TEST(Connections, BodiesOverTheLimitAreRefusedBeforeTheyEnd)
{
    constexpr std::size_t limit = 64 * 1024;
    LocalBackend backend({.max_request_bytes = limit});
    const std::string head = "POST /api/auth/devices/register HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/json\r\n";
    // Neither body is ever finished: only a server that stops reading at
    // the limit answers.
    const struct {
        const char *name;
        std::string sent;
    } cases[] = {
        {"chunked, a little over the limit",
         head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(std::string(limit + limit / 2, 'x'), 8192)},
        {"declared length over the limit", head + "Content-Length: 400000000\r\n\r\n" + std::string(1024, 'x')},
    };
    for (const auto &c : cases) {
        RawConnection connection(backend.url());
        ASSERT_TRUE(connection.send(c.sent)) << c.name;
        const auto answer = connection.answer(answer_limit);
        ASSERT_TRUE(answer) << c.name << ": no answer, the server is still reading";
        EXPECT_TRUE(answer->starts_with("HTTP/1.1 413 ")) << c.name << ": " << *answer;
        EXPECT_NE(answer->find("\"detail\""), std::string::npos) << *answer;
    }

    // A chunked body within the limit is read as before.
    RawConnection connection(backend.url());
    const std::string body = R"({"email":"ada@example.com","device_name":"PC","platform":"linux"})";
    ASSERT_TRUE(connection.send(head + "Connection: close\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(body, 10) +
                                "0\r\n\r\n"));
    const auto answer = connection.answer(answer_limit);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->starts_with("HTTP/1.1 200 ")) << *answer;
}

TEST(Connections, AnUploadIsReadOnlyForASignedInDevice)
{
    // A recording may be 32 MiB: a peer without a session is refused before
    // any of it is read.
    LocalBackend backend({.connections = {.body_grace = 60s}});
    RawConnection upload(backend.url());
    ASSERT_TRUE(upload.send("POST /api/desktop/transcribe HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 20000000\r\n\r\n"));
    const auto answer = upload.answer(answer_limit);
    ASSERT_TRUE(answer) << "no answer, the server is reading an upload nobody signed in for";
    EXPECT_TRUE(answer->starts_with("HTTP/1.1 401 ")) << *answer;
}

}  // namespace
}  // namespace orvik::backend::testing
