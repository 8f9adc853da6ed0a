/*
 * Drives one install at a time through the bridge. install subscribes to progress events, calls
 * the install command and turns its answer into the next phase. restart asks the native layer to
 * restart, but only in Ready. The progress subscription lasts while an install call is outstanding
 * and is dropped on its answer or in the destructor.
 */
#include "ui/features/updates/update_installer.h"

#include "ui/core/service/bridge_call.h"

namespace orvik::ui {

UpdateInstaller::UpdateInstaller(bridge::Bridge *bridge, QObject *parent) : QObject(parent), bridge_(bridge) {}

UpdateInstaller::~UpdateInstaller()
{
    stopFollowingProgress();
}

void UpdateInstaller::install()
{
    if (phase_.kind != InstallPhase::Kind::Idle && phase_.kind != InstallPhase::Kind::Error)
        return;
    if (!bridge_) {
        setPhase(InstallPhase::error(QStringLiteral("updater unavailable in this environment")));
        return;
    }
    // The phase moves to Installing first, and any leftover subscription is dropped, so only one
    // listener feeds the percentage.
    setPhase({InstallPhase::Kind::Installing, std::nullopt, {}, {}});
    stopFollowingProgress();
    progress_ = bridge_->listen(QStringLiteral("orvik:update-install-progress"), [this](const QJsonValue &payload) {
        // Progress events that arrive after the phase has moved on are ignored.
        if (phase_.kind != InstallPhase::Kind::Installing)
            return;
        phase_.percent = progressPercent(payload);
        Q_EMIT phaseChanged();
    });
    invoke(*bridge_, QStringLiteral("orvik_install_update"), {}, this, [this](bridge::Result answer) {
        stopFollowingProgress();
        setPhase(readInstallAnswer(answer));
    });
}

void UpdateInstaller::restart()
{
    if (!bridge_ || phase_.kind != InstallPhase::Kind::Ready)
        return;
    invoke(*bridge_, QStringLiteral("orvik_restart_app"), {}, this, [this](bridge::Result answer) {
        // A successful restart changes no phase. A failure becomes Error, from which install is
        // allowed again.
        if (!answer)
            setPhase(InstallPhase::error(answer.error()));
    });
}

void UpdateInstaller::setPhase(InstallPhase phase)
{
    phase_ = std::move(phase);
    Q_EMIT phaseChanged();
}

void UpdateInstaller::stopFollowingProgress()
{
    if (bridge_ && progress_)
        bridge_->unlisten(*progress_);
    progress_.reset();
}

}  // namespace orvik::ui
