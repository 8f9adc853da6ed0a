/*
 * Builds the privacy section of a settings room: one button reopens the consent question, and a
 * delete button swaps itself for an inline confirmation. Confirming runs wipeLocalData, reloads
 * the consent state and shows the outcome in a success or a failure label. setConfirming is where
 * the view switches between the delete button and the confirmation, moving focus and announcing
 * the panel. wipe ignores repeat clicks and survives the panel being destroyed while it waits.
 */
#include "ui/features/consent/privacy_data_panel.h"

#include "ui/core/widgets/alert_label.h"
#include "ui/core/widgets/flow_layout.h"
#include "ui/features/consent/local_data_wipe.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// Each button gets an object name and its text as accessible name; autoDefault is off so none
// becomes a dialog's default button.
QPushButton *namedButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

PrivacyDataPanel::PrivacyDataPanel(const i18n::Translator &texts, Storage &local, bridge::Bridge *bridge,
                                   ConsentState &consent, QWidget *parent)
    : QWidget(parent), texts_(texts), local_(local), bridge_(bridge), consent_(consent)
{
    const auto t = [&](const char *key) { return texts.t(QString::fromLatin1(key)); };
    setObjectName(QStringLiteral("privacyDataPanel"));
    setAccessibleName(t("privacy_data.section"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    addHeading(column, t("privacy_data.heading"));
    addHint(column, t("privacy_data.body"));

    // Side by side where they fit, one under the other where they do not.
    auto *buttonRow = new QWidget(this);
    auto *buttons = new FlowLayout(buttonRow, 8, 8);
    buttons->setContentsMargins(0, 0, 0, 0);
    QPushButton *preferences =
        namedButton(t("privacy_data.preferences"), QStringLiteral("privacyPreferences"), buttonRow);
    delete_ = namedButton(t("privacy_data.delete"), QStringLiteral("deleteLocalData"), buttonRow);
    buttons->addWidget(preferences);
    buttons->addWidget(delete_);
    column->addWidget(buttonRow);

    confirmation_ = new QFrame(this);
    confirmation_->setObjectName(QStringLiteral("wipeConfirmation"));
    confirmation_->setAccessibleName(t("privacy_data.confirm_name"));
    confirmation_->setFrameShape(QFrame::StyledPanel);
    auto *confirmColumn = new QVBoxLayout(confirmation_);
    auto *headline = new QHBoxLayout;
    // The glyph gets an empty accessible name; the bold title beside it carries the words.
    auto *warning = new QLabel(QStringLiteral("⚠"), confirmation_);
    warning->setAccessibleName(QString());
    auto *title = new QLabel(t("privacy_data.confirm_title"), confirmation_);
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    headline->addWidget(warning, 0, Qt::AlignTop);
    headline->addWidget(title, 1);
    confirmColumn->addLayout(headline);
    auto *detail = new QLabel(t("privacy_data.confirm_body"), confirmation_);
    detail->setWordWrap(true);
    confirmColumn->addWidget(detail);
    auto *confirmRow = new QWidget(confirmation_);
    auto *confirmButtons = new FlowLayout(confirmRow, 8, 8);
    confirmButtons->setContentsMargins(0, 0, 0, 0);
    QPushButton *cancel = namedButton(t("privacy_data.cancel"), QStringLiteral("cancelWipe"), confirmRow);
    confirm_ = namedButton(t("privacy_data.confirm_wipe"), QStringLiteral("confirmWipe"), confirmRow);
    confirmButtons->addWidget(cancel);
    confirmButtons->addWidget(confirm_);
    confirmColumn->addWidget(confirmRow);
    // Hidden until the delete button is clicked, and the delete button is hidden while it shows.
    confirmation_->setVisible(false);
    column->addWidget(confirmation_);

    status_ = makeMessageLabel(QStringLiteral("wipeStatus"), MessageTone::Success, this);
    failure_ = makeMessageLabel(QStringLiteral("wipeFailure"), MessageTone::Failure, this);
    column->addWidget(status_);
    column->addWidget(failure_);

    connect(preferences, &QPushButton::clicked, this, [this] { consent_.askAgain(); });
    connect(delete_, &QPushButton::clicked, this, [this] { setConfirming(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { setConfirming(false); });
    // The task wipe returns is not awaited here; it runs on its own and ignores further clicks
    // until done.
    connect(confirm_, &QPushButton::clicked, this, [this] { wipe(); });
}

void PrivacyDataPanel::setConfirming(bool confirming)
{
    confirmation_->setVisible(confirming);
    delete_->setVisible(!confirming);
    if (confirming) {
        // Results of an earlier wipe are cleared here, so they do not sit beside the new question;
        // this is also what keeps only one of the two labels filled after the next wipe.
        setMessage(status_, QString());
        setMessage(failure_, QString());
        confirm_->setFocus(Qt::OtherFocusReason);
        // In a scrolled room the confirmation may open below the fold: it
        // is brought into view once it has been laid out.
        QTimer::singleShot(0, confirmation_, [this] {
            // Walks up to the nearest enclosing scroll area, if any, and scrolls it with an
            // 8-pixel vertical margin.
            for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(up)) {
                    area->ensureWidgetVisible(confirmation_, 0, 8);
                    break;
                }
            }
        });
        // Raises an Alert event so assistive tools announce the panel that just appeared.
        QAccessibleEvent shown(confirmation_, QAccessible::Alert);
        QAccessible::updateAccessibility(&shown);
    } else {
        // The confirmation, which held focus, is now hidden, so focus goes back to the delete
        // button shown again.
        delete_->setFocus(Qt::OtherFocusReason);
    }
}

QCoro::Task<> PrivacyDataPanel::wipe()
{
    // A second confirm while a wipe runs is ignored; the confirm button also stays disabled until
    // it ends.
    if (wiping_)
        co_return;
    wiping_ = true;
    confirm_->setEnabled(false);
    QPointer<PrivacyDataPanel> self(this);
    // The answer is applied even when the room was closed meanwhile, as long
    // as the window that asks the question is still there.
    QPointer<ConsentState> consent(&consent_);
    const LocalDataWipeReport report = co_await wipeLocalData(local_, bridge_);
    // Reloaded before the self check, so the consent state matches the emptied store even when
    // this panel is gone.
    if (consent)
        consent->reload();
    if (!self)
        co_return;
    wiping_ = false;
    confirm_->setEnabled(true);
    setConfirming(false);
    const QString text = localDataWipeStatus(texts_, report);
    // Any error picks the failure label, and the text then names the failed count.
    setMessage(report.errors.isEmpty() ? status_ : failure_, text);
    Q_EMIT wipeFinished();
}

}  // namespace orvik::ui
