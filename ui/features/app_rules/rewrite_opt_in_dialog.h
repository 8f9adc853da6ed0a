#pragma once
// "Turn on rewrite tools?": the one-time question asked before a feature
// that sends the user's text to the rewrite service is switched on.

#include "ui/i18n/translator.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace orvik::ui {

class RewriteOptInDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Outcome {
        Accepted,   // "Turn on rewrite tools"
        Declined,   // the close button, or the window closed
        Dismissed,  // Escape: nothing is recorded
    };

    RewriteOptInDialog(const i18n::Translator &texts, QWidget *parent);

    QPushButton *acceptButton() const { return accept_; }

Q_SIGNALS:
    void answered(orvik::ui::RewriteOptInDialog::Outcome outcome);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    Outcome outcome_ = Outcome::Declined;
    QPushButton *accept_;
    QPushButton *details_;
    QLabel *detailsText_;
};

}  // namespace orvik::ui
