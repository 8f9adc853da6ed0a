// Peak memory of one download and install: checks a release server for an
// update, downloads the signed archive, verifies and installs it into the
// install tree given, then prints this process's peak resident memory
// before and after. Used by scripts/bench.d/updates.
//   update_install_probe ENDPOINT PUBKEY_BASE64 INSTALL_ROOT

#include "src/platform/x11/tree_installation.h"
#include "src/updates/release_updater.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

long peak_resident_kib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: update_install_probe ENDPOINT PUBKEY_BASE64 INSTALL_ROOT\n", stderr);
        return 2;
    }
    using namespace orvik;
    const platform::InstallLayout layout{QString::fromLocal8Bit(argv[3]), QStringLiteral("bin/orvik"), {}};
    auto updater = native::ReleaseUpdater::create({QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])},
                                                  std::make_shared<platform::TreeInstallation>(layout),
                                                  QStringLiteral("0.5.1-beta"));
    if (!updater) {
        std::fprintf(stderr, "%s\n", qPrintable(updater.error()));
        return 1;
    }
    const long before = peak_resident_kib();
    auto release = (*updater)->check();
    if (!release || !*release) {
        std::fprintf(stderr, "no update: %s\n", release ? "nothing newer" : qPrintable(release.error()));
        return 1;
    }
    std::int64_t received = 0;
    auto installed = (*updater)->download_and_install(**release, [&](std::int64_t n, auto) { received += n; });
    if (!installed) {
        std::fprintf(stderr, "%s\n", qPrintable(installed.error()));
        return 1;
    }
    const long after = peak_resident_kib();
    std::printf("archive_bytes %lld\npeak_rss_before_kib %ld\npeak_rss_after_kib %ld\npeak_rss_growth_kib %ld\n",
                static_cast<long long>(received), before, after, after - before);
    return 0;
}
