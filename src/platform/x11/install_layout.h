#pragma once
// Where the desktop app is installed on Linux: an install tree (for example
// /opt/orvik) holding the executables, usually in its "bin" folder. The
// command-line tool lives beside the app, so both see the same tree.

#include <QString>
#include <QStringList>

#include <expected>

namespace orvik::platform {

inline constexpr char kAppExecutableName[] = "orvik";

struct InstallLayout {
    QString root;      // the install tree, replaced as a whole by an update
    QString app_path;  // the desktop app's executable relative to root: "bin/orvik" or "orvik"
    // The arguments the running desktop app was started with; empty when this
    // process is another program of the tree.
    QStringList app_arguments;

    QString app_executable() const { return root + QLatin1Char('/') + app_path; }
};

// The layout of the running process, read from /proc once: after an update
// swapped the tree, the running files are no longer where they were.
const std::expected<InstallLayout, QString> &install_layout();

// The layout for an executable at `executable_path` (absolute).
InstallLayout layout_for_executable(const QString &executable_path, const QStringList &arguments);

}  // namespace orvik::platform
