#pragma once
// "Help improve Orvik?": the two optional kinds of reporting, what they do
// and do not collect, and the answer. The primary button is held for a few
// seconds so the text is read before it is answered.

#include "ui/features/consent/consent_record.h"
#include "ui/i18n/translator.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QPushButton;

namespace orvik::ui {

class ConsentDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 3;

    // The switches start from `initial`. `tickMs` is one second of the
    // countdown; tests shorten it.
    ConsentDialog(const i18n::Translator &texts, ConsentChoices initial, QWidget *parent, int tickMs = 1000);

    QPushButton *primaryButton() const { return primary_; }
    QCheckBox *analyticsSwitch() const { return analytics_; }
    QCheckBox *crashReportsSwitch() const { return crashReports_; }
    // Seconds left before the primary button can be pressed.
    int secondsLeft() const { return secondsLeft_; }

Q_SIGNALS:
    // "Accept selected" / "Continue without sharing" (the switches as they
    // stand) or "Decline all" (both off).
    void decided(bool usageAnalytics, bool crashReports);
    // Closed without an answer: the close button, Escape or the window's
    // own close.
    void dismissed();
    void countdownTicked(int secondsLeft);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void tick();
    void refreshPrimary();
    void answer(bool usageAnalytics, bool crashReports);

    const i18n::Translator &texts_;
    QCheckBox *analytics_;
    QCheckBox *crashReports_;
    QPushButton *primary_;
    QTimer countdown_;
    int secondsLeft_ = kCountdownSeconds;
    bool answered_ = false;
};

}  // namespace orvik::ui
