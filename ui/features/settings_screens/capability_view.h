#pragma once
// The capability view of developer builds: which desktop integrations are
// active, as the last integration report says, with a refresh button and,
// for a feature waiting on the user, instructions on request.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;

namespace orvik::ui {

struct CapabilityFeature;

class CapabilityRow;

class CapabilityView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInstructionsMs = 3500;

    explicit CapabilityView(SettingsHost &host, QWidget *parent = nullptr);

    // Reads the host's report again.
    void refresh();

private:
    void showInstructions();

    SettingsHost &host_;
    QToolButton *refreshButton_;
    QList<CapabilityRow *> rows_;
    QLabel *instructions_;
    QTimer *instructionsTimer_;
};

}  // namespace orvik::ui
