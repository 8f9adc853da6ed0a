// Answers POST /api/desktop/transcribe at once. Prints its port on stdout,
// then serves until killed.

#include <httplib.h>

#include <cstdio>

int main()
{
    httplib::Server server;
    // As the local backend does: the reply's header and body writes must not
    // wait for the client's delayed ACK on a reused connection.
    server.set_tcp_nodelay(true);
    server.Post("/api/desktop/transcribe", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"text":"benchmark","provider":"instant","warnings":[],"detected_language":"en"})",
                        "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::printf("%d\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
}
