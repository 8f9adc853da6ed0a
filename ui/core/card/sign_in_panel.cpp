/*
 * Builds the signed-out card as two stacked pages, the sign-in form and a confirmation page, and
 * shows the form unless the state has a pending email. State comes in only through setContent,
 * which rewrites every text, enables or disables buttons by the busy flag and copies field values
 * in only when the state itself changed them. Every user edit goes out through fieldsEdited with
 * all three values; the send button or Return in the email field emits signInRequested with the
 * same three values. The confirmation page's buttons forward their clicks as signals.
 */
#include "ui/core/card/sign_in_panel.h"

#include "ui/core/card/hint_row.h"
#include "ui/core/service/error_text.h"
#include "ui/core/widgets/flow_layout.h"
#include "ui/core/widgets/view_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// An empty objectName leaves the label unnamed, so no name-based stylesheet rule applies; wrapping
// is on unless asked otherwise.
QLabel *makeLabel(QWidget *parent, const QString &objectName = QString(), bool wrap = true)
{
    auto *label = new QLabel(parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setWordWrap(wrap);
    return label;
}

// Puts a state value into a field only when the state changed it, so what
// the user is typing is never overwritten by an unrelated update.
void applyField(QLineEdit *field, const QString &value, const QString &applied, bool first)
{
    // Both tests must pass: the state value is new since the last call (or this is the first
    // call), and the field does not already show it. Example: the user has typed "a@b" while the
    // applied and new email are both empty, so the field keeps "a@b".
    if ((first || value != applied) && field->text() != value)
        field->setText(value);
}

}  // namespace

// Open points down; closed points toward the reading direction, so a right-to-left layout gets a
// left-pointing marker.
QString SignInPanel::disclosure(bool open) const
{
    if (open)
        return QStringLiteral("▾ ");
    return layoutDirection() == Qt::RightToLeft ? QStringLiteral("◂ ") : QStringLiteral("▸ ");
}

SignInPanel::SignInPanel(QWidget *parent) : QWidget(parent)
{
    // The form.
    form_ = new QWidget(this);
    title_ = makeLabel(form_, QStringLiteral("slipTitle"));
    lead_ = makeLabel(form_, QStringLiteral("subdued"));
    // Rich text because setContent puts escaped text and keycap markup into this label.
    lead_->setTextFormat(Qt::RichText);
    emailLabel_ = makeLabel(form_, QStringLiteral("sectionTitle"));
    email_ = new QLineEdit(form_);
    email_->setObjectName(QStringLiteral("email"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Buddies let each label's mnemonic move focus to its field.
    emailLabel_->setBuddy(email_);

    detailsToggle_ = new QPushButton(form_);
    detailsToggle_->setObjectName(QStringLiteral("detailsToggle"));
    detailsToggle_->setCheckable(true);
    detailsToggle_->setProperty("link", true);
    detailsToggle_->setCursor(Qt::PointingHandCursor);
    details_ = new QWidget(form_);
    deviceLabel_ = makeLabel(details_, QStringLiteral("sectionTitle"));
    deviceName_ = new QLineEdit(details_);
    deviceName_->setObjectName(QStringLiteral("deviceName"));
    deviceLabel_->setBuddy(deviceName_);
    deviceHelp_ = makeLabel(details_, QStringLiteral("subdued"));
    inviteLabel_ = makeLabel(details_, QStringLiteral("sectionTitle"));
    inviteCode_ = new QLineEdit(details_);
    inviteCode_->setObjectName(QStringLiteral("inviteCode"));
    // The invite code is masked like a password while typed.
    inviteCode_->setEchoMode(QLineEdit::Password);
    inviteLabel_->setBuddy(inviteCode_);
    inviteHelp_ = makeLabel(details_, QStringLiteral("subdued"));
    auto *detailsLayout = new QVBoxLayout(details_);
    // The 18-pixel left margin indents the details under the toggle.
    detailsLayout->setContentsMargins(18, 0, 0, 0);
    detailsLayout->setSpacing(4);
    for (QWidget *w : {static_cast<QWidget *>(deviceLabel_), static_cast<QWidget *>(deviceName_),
                       static_cast<QWidget *>(deviceHelp_), static_cast<QWidget *>(inviteLabel_),
                       static_cast<QWidget *>(inviteCode_), static_cast<QWidget *>(inviteHelp_)})
        detailsLayout->addWidget(w);
    // Collapsed until the toggle is checked.
    details_->setVisible(false);

    sendLink_ = new QPushButton(form_);
    sendLink_->setObjectName(QStringLiteral("sendLink"));
    sendLink_->setProperty("primary", true);
    sendLink_->setCursor(Qt::PointingHandCursor);
    formMessage_ = makeLabel(form_, QStringLiteral("authMessage"));
    whyTitle_ = makeLabel(form_, QStringLiteral("sectionTitle"));
    whyBody_ = makeLabel(form_, QStringLiteral("subdued"));
    keychainWarning_ = makeLabel(form_, QStringLiteral("warning"));

    auto *formLayout = new QVBoxLayout(form_);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(8);
    formLayout->addWidget(title_);
    formLayout->addWidget(lead_);
    formLayout->addSpacing(4);
    formLayout->addWidget(emailLabel_);
    formLayout->addWidget(email_);
    formLayout->addWidget(detailsToggle_);
    formLayout->addWidget(details_);
    auto *sendRow = new QHBoxLayout;
    sendRow->addWidget(sendLink_);
    sendRow->addStretch();
    formLayout->addLayout(sendRow);
    formLayout->addWidget(formMessage_);
    formLayout->addWidget(keychainWarning_);
    formLayout->addSpacing(6);
    formLayout->addWidget(whyTitle_);
    formLayout->addWidget(whyBody_);

    // The confirmation panel.
    confirm_ = new QWidget(this);
    confirmTitle_ = makeLabel(confirm_, QStringLiteral("slipTitle"));
    confirmBody_ = makeLabel(confirm_);
    checkAgain_ = new QPushButton(confirm_);
    checkAgain_->setObjectName(QStringLiteral("checkAgain"));
    checkAgain_->setProperty("primary", true);
    differentEmail_ = new QPushButton(confirm_);
    differentEmail_->setObjectName(QStringLiteral("useDifferentEmail"));
    confirmMessage_ = makeLabel(confirm_, QStringLiteral("authMessage"));
    // Made without a parent and handed to confirmLayout below; the two buttons wrap onto a second
    // line when the card is narrow.
    auto *confirmButtons = new FlowLayout(nullptr, 8, 8);
    confirmButtons->addWidget(checkAgain_);
    confirmButtons->addWidget(differentEmail_);
    auto *confirmLayout = new QVBoxLayout(confirm_);
    confirmLayout->setContentsMargins(0, 0, 0, 0);
    confirmLayout->setSpacing(10);
    confirmLayout->addWidget(confirmTitle_);
    confirmLayout->addWidget(confirmBody_);
    confirmLayout->addLayout(confirmButtons);
    confirmLayout->addWidget(confirmMessage_);

    // One of the two at a time; the hidden one takes no room, so the panel
    // is as tall as what it shows.
    auto *pages = new QVBoxLayout(this);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(form_);
    pages->addWidget(confirm_);
    // The form shows until setContent sees a pending email.
    confirm_->setVisible(false);

    // The toggle label is rebuilt from detailsSummary_, which setContent fills, so before the
    // first setContent it shows only the marker.
    connect(detailsToggle_, &QPushButton::toggled, this, [this](bool open) {
        details_->setVisible(open);
        detailsToggle_->setText(disclosure(open) + detailsSummary_);
    });
    // textEdited fires only for user edits, not for setText, so values applied from the state are
    // not echoed back as edits.
    for (QLineEdit *field : {email_, deviceName_, inviteCode_}) {
        connect(field, &QLineEdit::textEdited, this,
                [this] { Q_EMIT fieldsEdited(email_->text(), deviceName_->text(), inviteCode_->text()); });
    }
    connect(sendLink_, &QPushButton::clicked, this, &SignInPanel::submit);
    // Return submits only from the email field.
    connect(email_, &QLineEdit::returnPressed, this, &SignInPanel::submit);
    connect(checkAgain_, &QPushButton::clicked, this, &SignInPanel::checkConfirmationRequested);
    connect(differentEmail_, &QPushButton::clicked, this, &SignInPanel::useDifferentEmailRequested);
}

void SignInPanel::submit()
{
    // Keeps Return in the email field inert while busy, in step with the disabled button.
    if (!sendLink_->isEnabled())
        return;
    Q_EMIT signInRequested(email_->text(), deviceName_->text(), inviteCode_->text());
}

void SignInPanel::setContent(const SignInState &state, const QString &hotkeyText, const i18n::Translator &texts)
{
    const auto t = [&texts](const char *key) { return texts.t(QString::fromLatin1(key)); };

    title_->setText(t("slip.auth.sign_in_to_dictate"));
    // The translated parts are escaped because lead_ is rich text; the keycap markup goes into
    // "{value}" after escaping, so its tags stay markup.
    lead_->setText(t("slip.auth.one_email_link").toHtmlEscaped() + QLatin1Char(' ') +
                   i18n::fillTemplate(t("slip.auth.hotkey_works").toHtmlEscaped(), QStringLiteral("{value}"),
                                      keyCapHtml(hotkeyText)));
    emailLabel_->setText(t("slip.auth.email"));
    email_->setPlaceholderText(t("slip.auth.email_placeholder"));
    email_->setAccessibleName(t("slip.auth.email"));
    detailsSummary_ = t("slip.auth.details_summary");
    // Redrawn here too, so a language change keeps the marker in step with the toggle's current
    // state.
    detailsToggle_->setText(disclosure(detailsToggle_->isChecked()) + detailsSummary_);
    deviceLabel_->setText(t("slip.auth.device_name"));
    deviceName_->setPlaceholderText(t("slip.auth.device_placeholder"));
    deviceName_->setAccessibleName(t("slip.auth.device_name"));
    deviceHelp_->setText(t("slip.auth.device_help"));
    inviteLabel_->setText(t("slip.auth.invite_code"));
    inviteCode_->setPlaceholderText(t("slip.auth.invite_placeholder"));
    inviteCode_->setAccessibleName(t("slip.auth.invite_code"));
    inviteHelp_->setText(t("slip.auth.invite_help"));
    sendLink_->setText(t("slip.auth.send_link"));
    sendLink_->setEnabled(!state.busy);
    whyTitle_->setText(t("slip.auth.why_account"));
    whyBody_->setText(t("slip.auth.account_reason"));
    keychainWarning_->setText(t("settings.account.keychain_load_failed"));
    keychainWarning_->setVisible(state.keychainLoadFailed);

    applyField(email_, state.email, applied_.email, firstContent_);
    applyField(deviceName_, state.deviceName, applied_.deviceName, firstContent_);
    applyField(inviteCode_, state.inviteCode, applied_.inviteCode, firstContent_);
    // The whole state is remembered so the next call compares each field against what was last
    // applied.
    applied_ = state;
    firstContent_ = false;

    for (QLabel *message : {formMessage_, confirmMessage_}) {
        message->setText(shownMessage(state.authMessage, texts));
        // A blank or whitespace-only message hides both message labels; the same text goes to both
        // because only one page is shown.
        message->setVisible(!state.authMessage.trimmed().isEmpty());
    }

    confirmTitle_->setText(t("slip.auth.confirm_pc"));
    // Without a pending email, an empty address goes into the template; that page is hidden then
    // anyway.
    const QString email = state.pendingEmail.value_or(QString());
    confirmBody_->setText(
        i18n::fillTemplate(t("slip.auth.confirm_email"), QStringLiteral("{email}"), texts.embedded(email)));
    // While busy the button reads as checking and cannot be pressed again.
    checkAgain_->setText(state.busy ? t("slip.auth.checking") : t("slip.auth.check_again"));
    checkAgain_->setEnabled(!state.busy);
    differentEmail_->setText(t("slip.auth.use_different_email"));
    differentEmail_->setEnabled(!state.busy);

    // A pending email, even an empty one, switches to the confirmation page.
    form_->setVisible(!state.pendingEmail);
    confirm_->setVisible(state.pendingEmail.has_value());
}

}  // namespace orvik::ui
