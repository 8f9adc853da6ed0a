/*
 * Builds the opt-in question and reports exactly one outcome through answered each time the dialog
 * finishes. outcome_ starts as Declined and is set by the accept button, the close button or
 * Escape before QDialog finishes. Any other way of closing the dialog therefore reports Declined.
 */
#include "ui/features/app_rules/rewrite_opt_in_dialog.h"

#include "ui/core/widgets/fit_height.h"
#include "ui/core/widgets/view_style.h"

#include <QHBoxLayout>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace orvik::ui {

RewriteOptInDialog::RewriteOptInDialog(const i18n::Translator &texts, QWidget *parent) : QDialog(parent)
{
    const auto t = [&](const char *key) { return texts.t(QString::fromLatin1(key)); };
    setObjectName(QStringLiteral("rewriteOptInDialog"));
    setWindowTitle(t("optin.title"));
    setAccessibleName(t("optin.title"));
    setLayoutDirection(texts.layoutDirection());
    setWindowModality(Qt::WindowModal);
    // As wide as the window it belongs to, so it reads as part of it.
    setFixedWidth(std::max(320, (parent ? parent->window()->width() : 380) - 24));

    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *title = new QLabel(t("optin.title"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title->setFont(bold);
    title->setWordWrap(true);
    auto *close = new QPushButton(QStringLiteral("×"), this);
    close->setObjectName(QStringLiteral("closeOptIn"));
    close->setAccessibleName(t("optin.close"));
    close->setToolTip(t("optin.close"));
    close->setFlat(true);
    // Turning autoDefault off keeps Enter going to the default accept button rather than to the
    // close or details buttons.
    close->setAutoDefault(false);
    top->addWidget(title, 1);
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *body = new QLabel(t("optin.body"), this);
    body->setWordWrap(true);
    column->addWidget(body);

    details_ = new QPushButton(t("optin.details"), this);
    details_->setObjectName(QStringLiteral("optInDetails"));
    details_->setAutoDefault(false);
    details_->setCheckable(true);
    detailsText_ = new QLabel(t("optin.details_text"), this);
    detailsText_->setWordWrap(true);
    detailsText_->setVisible(false);
    column->addWidget(details_, 0, Qt::AlignLeading);
    column->addWidget(detailsText_);

    accept_ = new QPushButton(t("optin.accept"), this);
    accept_->setObjectName(QStringLiteral("acceptOptIn"));
    accept_->setDefault(true);
    setStyleProperty(accept_, "primary", true);
    column->addWidget(accept_, 0, Qt::AlignTrailing);

    // Showing or hiding the details text refits the dialog's height to its fixed width.
    connect(details_, &QPushButton::toggled, this, [this, t](bool shown) {
        detailsText_->setVisible(shown);
        details_->setText(shown ? t("optin.hide_details") : t("optin.details"));
        fitHeightToWidth(this);
    });
    connect(accept_, &QPushButton::clicked, this, [this] {
        outcome_ = Outcome::Accepted;
        accept();
    });
    connect(close, &QPushButton::clicked, this, [this] {
        outcome_ = Outcome::Declined;
        reject();
    });
}

// Escape marks the answer Dismissed, then the base class rejects the dialog, which ends in done.
void RewriteOptInDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        outcome_ = Outcome::Dismissed;
    QDialog::keyPressEvent(event);
}

// The height is fitted before the dialog appears, and focus is put on the accept button only after
// the base show handling.
void RewriteOptInDialog::showEvent(QShowEvent *event)
{
    fitHeightToWidth(this);
    QDialog::showEvent(event);
    accept_->setFocus(Qt::OtherFocusReason);
}

// answered is emitted after QDialog::done has finished the dialog, carrying whichever outcome was
// set last.
void RewriteOptInDialog::done(int result)
{
    QDialog::done(result);
    Q_EMIT answered(outcome_);
}

}  // namespace orvik::ui
