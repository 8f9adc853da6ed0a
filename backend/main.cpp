// orvik-backend: serves the local dictation service, or runs one of its
// command-line tools against a running instance.

#include "backend/admin_client.h"
#include "backend/backend_server.h"
#include "backend/command_line.h"
#include "backend/pocketsphinx_recognizer.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace orvik::backend;

namespace {

int serve(ServeCommand command)
{
    // Signals are taken by one thread, so a Ctrl+C stops the server cleanly
    // instead of interrupting a worker mid-write.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Set before any thread here is created; threads inherit the mask, so SIGINT and SIGTERM stay
    // pending until sigwait below takes them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a client that has hung up then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    auto recognizer = make_pocketsphinx_recognizer(ORVIK_POCKETSPHINX_MODEL_DIR);
    if (!recognizer) {
        std::cerr << "orvik-backend: " << recognizer.error() << " (install pocketsphinx-en-us)\n";
        return 1;
    }
    try {
        BackendServer server(std::move(command.options), std::move(*recognizer));
        server.bind();
        // One SIGINT or SIGTERM makes this thread call stop(), which lets serve() below return.
        std::thread([&server, signals] {
            int received = 0;
            sigwait(&signals, &received);
            server.stop();
        }).detach();
        std::cout << "orvik-backend listening on " << server.url() << std::endl;
        server.serve();
    } catch (const std::exception &e) {
        std::cerr << "orvik-backend: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // Exit status 2 is kept for a command line that does not parse, 1 for a failing tool or
    // server, 0 otherwise.
    const auto command = parse_command_line(std::vector<std::string>(argv, argv + argc));
    if (!command) {
        std::cerr << "orvik-backend: " << command.error() << "\nTry orvik-backend --help\n";
        return 2;
    }
    if (const auto *help = std::get_if<HelpCommand>(&*command)) {
        std::cout << help->text;
        return 0;
    }
    if (const auto *admin = std::get_if<AdminCommand>(&*command)) {
        const auto reply = run_admin_command(*admin);
        if (!reply) {
            std::cerr << "orvik-backend: " << reply.error() << "\n";
            return 1;
        }
        std::cout << *reply << "\n";
        return 0;
    }
    // Help and admin have returned above, so the command left is expected to be a serve command.
    return serve(std::get<ServeCommand>(*command));
}
