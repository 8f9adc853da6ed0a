#pragma once
// The recent-latency panel of developer builds: how long the last
// dictations took from the stop to visible text, and where the time went.
// Hidden until a record has an end-to-end time.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

class QLabel;

namespace orvik::ui {

class LatencyPanel final : public QWidget {
    Q_OBJECT
public:
    explicit LatencyPanel(SettingsHost &host, QWidget *parent = nullptr);

    // Reads the host's records again.
    void refresh();

private:
    SettingsHost &host_;
    QLabel *count_;
    QLabel *median_;
    QLabel *spread_;
    QLabel *network_;
    QLabel *provider_;
    QLabel *postProcessing_;
    QLabel *verdict_;
};

}  // namespace orvik::ui
