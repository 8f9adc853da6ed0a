// Installs an update archive into an install tree and dies by SIGKILL when
// the install reaches the step named on the command line, as a power cut
// there would stop it: nothing after that point runs, not even destructors.
// "restart" as a second step name restarts into the tree after installing.

#include "src/platform/x11/tree_installation.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

using orvik::platform::InstallStep;

namespace {

const char *step_name(InstallStep step)
{
    switch (step) {
    case InstallStep::Staged: return "staged";
    case InstallStep::Unpacked: return "unpacked";
    case InstallStep::Flushed: return "flushed";
    case InstallStep::OlderRemoved: return "older-removed";
    case InstallStep::Exchanged: return "exchanged";
    case InstallStep::PreviousKept: return "previous-kept";
    case InstallStep::RolledBack: return "rolled-back";
    }
    return "?";
}

[[noreturn]] void stop_here(const char *step)
{
    std::fprintf(stderr, "stopped at %s\n", step);
    std::fflush(stderr);
    ::raise(SIGKILL);
    std::abort();
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fputs("usage: install_interrupter INSTALL_ROOT ARCHIVE STEP [restart]\n", stderr);
        return 2;
    }
    const char *stop_at = argv[3];
    orvik::platform::TreeInstallation installation(
        {.root = QString::fromLocal8Bit(argv[1]), .app_path = QStringLiteral("bin/orvik"), .app_arguments = {}},
        [stop_at](InstallStep step) {
            if (std::strcmp(step_name(step), stop_at) == 0)
                stop_here(stop_at);
        });

    auto staging = installation.begin_update();
    if (!staging) {
        std::fprintf(stderr, "%s\n", qPrintable(staging.error()));
        return 3;
    }
    if (!QFile::copy(QString::fromLocal8Bit(argv[2]), (*staging)->archive_path())) {
        std::fputs("could not copy the archive\n", stderr);
        return 3;
    }
    if (auto installed = (*staging)->install(); !installed) {
        std::fprintf(stderr, "%s\n", qPrintable(installed.error()));
        return 3;
    }
    // Done, but the staging folder that held the download is not yet removed.
    if (std::strcmp(stop_at, "installed") == 0)
        stop_here(stop_at);
    staging->reset();
    if (argc > 4 && std::strcmp(argv[4], "restart") == 0) {
        auto restarted = installation.restart();
        std::fprintf(stderr, "%s\n", qPrintable(restarted.error()));
        return 3;
    }
    return 0;
}
