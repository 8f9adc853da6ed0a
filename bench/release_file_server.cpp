// Serves a folder over HTTP on loopback (announcing file sizes) until
// killed; prints its port first. A release server for whole-process
// update benchmarks, kept out of the measured process.
//   release_file_server FOLDER

#include <httplib.h>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: release_file_server FOLDER\n", stderr);
        return 2;
    }
    httplib::Server server;
    if (!server.set_mount_point("/", argv[1]))
        return 1;
    const int port = server.bind_to_any_port("127.0.0.1");
    std::printf("%d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
