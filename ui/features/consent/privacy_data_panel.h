#pragma once
// "Privacy & data" in the Privacy & History room: reopening the reporting
// question, and wiping the app's local records and keychain session behind
// a confirmation.

#include "bridge/bridge.h"
#include "ui/core/base/storage.h"
#include "ui/features/consent/consent_state.h"
#include "ui/i18n/translator.h"

#include <QCoroTask>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace orvik::ui {

class PrivacyDataPanel final : public QWidget {
    Q_OBJECT
public:
    // `bridge` may be null (no native layer: the keychain is skipped).
    PrivacyDataPanel(const i18n::Translator &texts, Storage &local, bridge::Bridge *bridge, ConsentState &consent,
                     QWidget *parent);

Q_SIGNALS:
    // A wipe finished and its status line is shown.
    void wipeFinished();

private:
    void setConfirming(bool confirming);
    QCoro::Task<> wipe();

    const i18n::Translator &texts_;
    Storage &local_;
    bridge::Bridge *bridge_;
    ConsentState &consent_;
    QPushButton *delete_;
    QFrame *confirmation_;
    QPushButton *confirm_;
    QLabel *status_;
    QLabel *failure_;
    bool wiping_ = false;
};

}  // namespace orvik::ui
