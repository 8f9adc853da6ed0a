#pragma once
// The privacy receipts of the Privacy & History room: a note that audio is
// never kept, a receipt for each of the newest loaded dictations (when, in
// which language, how many words, and whether the service still keeps it),
// and a button that copies the privacy report to the clipboard.

#include "ui/features/history/privacy_receipts.h"
#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvik::ui {

class PrivacyReceiptsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyReceiptsPanel(SettingsHost &host, QWidget *parent = nullptr);

private:
    void retranslate();
    // Rebuilds the receipts when what they show changed (or always, with
    // `force`).
    void render(bool force = false);
    void copyReport();
    void showStatus();

    SettingsHost &host_;
    QLabel *title_;
    QLabel *note_;
    QLabel *empty_;
    QWidget *timeline_;
    QVBoxLayout *rows_;
    QPushButton *copy_;
    QLabel *status_;
    // The status line's text key; empty before the first copy.
    QString statusKey_;
    // What the receipts show now.
    QList<PrivacyReceipt> shown_;
    bool shownSaved_ = false;
};

}  // namespace orvik::ui
