#pragma once
// The banner's install controller: installs the offered update through the
// native layer, follows its download progress, and restarts into it. Made on
// the first press of "Install update" and gone with the banner; once gone,
// late answers and progress events change nothing.

#include "bridge/bridge.h"
#include "ui/features/updates/update_answers.h"

#include <QObject>

#include <optional>

namespace orvik::ui {

class UpdateInstaller final : public QObject {
    Q_OBJECT
public:
    // `bridge` is null without a native layer.
    explicit UpdateInstaller(bridge::Bridge *bridge, QObject *parent = nullptr);
    // Releases the progress subscription of an install still running.
    ~UpdateInstaller() override;

    const InstallPhase &phase() const { return phase_; }
    // Starts an install; only from Idle or Error, other presses are ignored.
    void install();
    // Restarts the application into the installed version.
    void restart();

Q_SIGNALS:
    void phaseChanged();

private:
    void setPhase(InstallPhase phase);
    void stopFollowingProgress();

    bridge::Bridge *bridge_;
    InstallPhase phase_;
    std::optional<bridge::ListenerId> progress_;
};

}  // namespace orvik::ui
