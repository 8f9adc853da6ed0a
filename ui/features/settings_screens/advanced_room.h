#pragma once
// The Connected & advanced room: the developer options of developer builds,
// the advanced switches, the service status, the two-step reset of all
// settings, the Telegram link, the voice-profile backup view, the places of
// the other connected features, and in developer builds the capability view
// and the latency panel.

#include "ui/features/settings_screens/settings_host.h"

#include <QPushButton>

class QLabel;
class QTimer;

namespace orvik::ui {

QWidget *makeAdvancedRoom(SettingsHost &host, QWidget *parent);

// "Reset all settings", which asks for a second press within a few seconds
// before it forgets the settings.
class ResetSettingsButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kConfirmMs = 4000;

    ResetSettingsButton(SettingsHost &host, QWidget *parent);

    bool confirming() const { return confirming_; }

private:
    void press();
    void setConfirming(bool confirming);

    SettingsHost &host_;
    QPushButton *button_;
    QLabel *warning_;
    QTimer *revert_;
    bool confirming_ = false;
};

}  // namespace orvik::ui
