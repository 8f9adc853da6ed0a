#pragma once
// The signed-out content of the main card: the sign-in form, or while a
// device confirmation is pending the confirmation panel.

#include "ui/core/card/dictation_card_state.h"
#include "ui/i18n/translator.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvik::ui {

class SignInPanel : public QWidget {
    Q_OBJECT
public:
    explicit SignInPanel(QWidget *parent = nullptr);

    void setContent(const SignInState &state, const QString &hotkeyText, const i18n::Translator &texts);

    QLineEdit *emailField() const { return email_; }
    QLineEdit *deviceNameField() const { return deviceName_; }
    QLineEdit *inviteCodeField() const { return inviteCode_; }
    QPushButton *sendLinkButton() const { return sendLink_; }
    QPushButton *checkAgainButton() const { return checkAgain_; }
    QPushButton *useDifferentEmailButton() const { return differentEmail_; }

Q_SIGNALS:
    // Every edit of a field, so the main window's copy of the fields stays
    // current (and it can empty one, like the invite code after sign-in).
    void fieldsEdited(const QString &email, const QString &deviceName, const QString &inviteCode);
    void signInRequested(const QString &email, const QString &deviceName, const QString &inviteCode);
    void checkConfirmationRequested();
    void useDifferentEmailRequested();

private:
    void submit();
    QString disclosure(bool open) const;  // the marker before the collapsed section's summary

    QWidget *form_;
    QWidget *confirm_;
    // Form
    QLabel *title_;
    QLabel *lead_;
    QLabel *emailLabel_;
    QLineEdit *email_;
    QPushButton *detailsToggle_;
    QString detailsSummary_;
    QWidget *details_;
    QLabel *deviceLabel_;
    QLineEdit *deviceName_;
    QLabel *deviceHelp_;
    QLabel *inviteLabel_;
    QLineEdit *inviteCode_;
    QLabel *inviteHelp_;
    QPushButton *sendLink_;
    QLabel *formMessage_;
    QLabel *whyTitle_;
    QLabel *whyBody_;
    QLabel *keychainWarning_;
    // Confirmation
    QLabel *confirmTitle_;
    QLabel *confirmBody_;
    QPushButton *checkAgain_;
    QPushButton *differentEmail_;
    QLabel *confirmMessage_;

    SignInState applied_;  // field values last taken from the state
    bool firstContent_ = true;
};

}  // namespace orvik::ui
