/*
 * Tracks the desktop's reduced-motion choice by running gsettings without blocking on Linux, and
 * reports changes through reducedMotionChanged. The constructor starts the first query, and
 * refresh does nothing while a query is still running. Each query that finishes or fails to start
 * clears query_, so a later refresh can start a new one. On other platforms nothing is queried and
 * full motion is kept.
 */
#include "ui/core/widgets/motion_preference.h"

#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace orvik::ui {

MotionPreference::MotionPreference(QObject *parent) : QObject(parent)
{
    refresh();
}

std::optional<bool> MotionPreference::reducedFromAnimationsSetting(const QByteArray &output)
{
    const QByteArray value = output.trimmed();
    // The setting says whether animations are enabled, so the answer is inverted: "true" means
    // motion is not reduced.
    if (value == "true")
        return false;
    if (value == "false")
        return true;
    return std::nullopt;
}

void MotionPreference::refresh()
{
#if defined(Q_OS_LINUX)
    // GNOME and GTK desktops keep the reduced-motion choice as "animations
    // enabled"; other desktops have no such setting and keep full motion.
    if (query_)
        return;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty())
        return;
    query_ = new QProcess(this);
    connect(query_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        const QByteArray output = query_->readAllStandardOutput();
        query_->deleteLater();
        query_ = nullptr;
        // A tool that crashes or exits with an error leaves the known answer as it was.
        if (status != QProcess::NormalExit || exitCode != 0)
            return;
        if (const auto reduced = reducedFromAnimationsSetting(output))
            apply(*reduced);
    });
    connect(query_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is cleaned up here, because no finished signal follows it.
        if (error != QProcess::FailedToStart || !query_)
            return;
        query_->deleteLater();
        query_ = nullptr;
    });
    query_->start(tool, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                         QStringLiteral("enable-animations")});
#endif
}

void MotionPreference::apply(bool reduced)
{
    // The signal is emitted only for a real change, so the same answer read twice stays silent.
    if (reduced == reduced_)
        return;
    reduced_ = reduced;
    Q_EMIT reducedMotionChanged(reduced);
}

}  // namespace orvik::ui
