#pragma once
// The start-at-login switch at the top of the General room. It asks the
// shell's launch-at-login facility for the state whenever it is shown,
// changes it when the user flips the box, and then shows what the facility
// reports, never what the user asked for. Without a bridge, or when the
// facility cannot be asked, the box is off and cannot be changed.

#include "ui/core/base/host_platform.h"
#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLabel;

namespace orvik::ui {

// The key of the switch's label on `platform`: logging in on a Mac and on
// Linux, Windows starting on Windows.
QString autostartLabelKey(HostPlatform platform);

class AutostartToggle final : public QWidget {
    Q_OBJECT
public:
    AutostartToggle(SettingsHost &host, QWidget *parent);

    // Asks the facility for the state again.
    void query();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void change(bool on);
    void showState();
    // A new request: answers to earlier ones are ignored from now on.
    std::uint64_t begin();

    SettingsHost &host_;
    QCheckBox *box_;
    QLabel *hint_;
    QLabel *failure_;
    bool available_;
    bool answered_ = false;  // the facility answered a query (or there is none)
    bool busy_ = false;
    bool on_ = false;
    QString failureReason_;
    std::uint64_t request_ = 0;
};

}  // namespace orvik::ui
