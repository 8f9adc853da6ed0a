// Answers POST /api/desktop/transcribe at once. Prints its port on stdout,
// then serves until killed.

#include <httplib.h>

#include <cstdio>

int main()
{
    httplib::Server server;
    server.Post("/api/desktop/transcribe", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"text":"benchmark","provider":"instant","warnings":[],"detected_language":"en"})",
                        "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::printf("%d\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
}
