/*
 * Works out the install tree of the running process from /proc and keeps it for the life of the
 * process. install_layout reads the executable and its arguments once, and layout_for_executable
 * derives the tree root and the app's relative path from the folder that executable sits in.
 */
#include "src/platform/x11/install_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvik::platform {

InstallLayout layout_for_executable(const QString &executable_path, const QStringList &arguments)
{
    const QFileInfo executable(executable_path);
    QDir dir = executable.absoluteDir();
    InstallLayout layout;
    // For a program in /opt/orvik/bin, dir is the bin folder, so root becomes /opt/orvik and
    // app_path becomes "bin/orvik".
    if (dir.dirName() == QLatin1StringView("bin")) {
        layout.app_path = QStringLiteral("bin/") + QLatin1StringView(kAppExecutableName);
        dir.cdUp();
    } else {
        layout.app_path = QString::fromLatin1(kAppExecutableName);
    }
    layout.root = dir.absolutePath();
    // Arguments are kept only when this process is the app itself, so another program of the tree
    // reports none.
    if (executable.fileName() == QLatin1StringView(kAppExecutableName))
        layout.app_arguments = arguments;
    return layout;
}

const std::expected<InstallLayout, QString> &install_layout()
{
    // Runs once even when first called from several threads at once; a failure is kept and
    // returned just the same.
    static const std::expected<InstallLayout, QString> layout = []() -> std::expected<InstallLayout, QString> {
        const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
        if (executable.isEmpty())
            return std::unexpected(QStringLiteral("could not find the running executable"));
        QFile cmdline(QStringLiteral("/proc/self/cmdline"));
        QStringList arguments;
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> raw = cmdline.readAll().split('\0');
            // argv[0] is replaced on restart; the list ends with an empty item.
            for (qsizetype i = 1; i + 1 < raw.size(); ++i)
                arguments << QString::fromLocal8Bit(raw[i]);
        }
        return layout_for_executable(executable, arguments);
    }();
    return layout;
}

}  // namespace orvik::platform
