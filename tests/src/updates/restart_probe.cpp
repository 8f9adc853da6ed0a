// Restarts "into" the install tree given as the first argument, passing the
// remaining arguments on, as the desktop app does after an update; lets the
// update tests watch a real restart without ending their own process.

#include "src/platform/x11/tree_installation.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: restart_probe INSTALL_ROOT [ARGS...]\n", stderr);
        return 2;
    }
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    orvik::platform::TreeInstallation installation(
        {.root = QString::fromLocal8Bit(argv[1]), .app_path = QStringLiteral("bin/orvik"), .app_arguments = arguments});
    auto restarted = installation.restart();
    std::fprintf(stderr, "%s\n", qPrintable(restarted.error()));
    return 3;
}
