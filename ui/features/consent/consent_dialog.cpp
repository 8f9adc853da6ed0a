/*
 * Builds the consent dialog: a heading row with a close button, the intro, the collected and
 * not-collected lists, two switches with their hints, a policy link and the decline and primary
 * buttons. A countdown timer starts on the first show, and each tick lowers secondsLeft_ and calls
 * refreshPrimary. refreshPrimary keeps the primary button's text, enabled state and default state
 * in step with the countdown and the switches. answer and reject share answered_, so each dialog
 * emits at most one of decided or dismissed.
 */
#include "ui/features/consent/consent_dialog.h"

#include "ui/core/base/build_config.h"
#include "ui/core/widgets/fit_height.h"
#include "ui/core/widgets/view_style.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace orvik::ui {
namespace {

// Plain text format shows a translation containing angle brackets literally instead of reading it
// as rich text.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// `scale` multiplies the label's current point size, so 1.15 makes the title 15% larger than the
// bold body text.
QLabel *bold(const QString &text, QWidget *parent, qreal scale = 1.0)
{
    QLabel *label = wrapped(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

// A heading and its items, each behind its mark (✓ collected, ✗ not), in
// the dialog's own column: a wrapped item then keeps its full height.
void addItemList(QVBoxLayout *column, const QString &heading, const QStringList &items, const QString &mark,
                 QWidget *parent)
{
    column->addWidget(bold(heading, parent));
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(6);
    rows->setVerticalSpacing(2);
    // Only the text column stretches, so the mark column stays as narrow as its mark and long
    // items wrap in the remaining width.
    rows->setColumnStretch(1, 1);
    for (int row = 0; row < items.size(); ++row) {
        auto *markLabel = new QLabel(mark, parent);
        markLabel->setAccessibleName(QString());
        // Top alignment keeps the mark level with the first line of an item that wraps onto
        // several lines.
        rows->addWidget(markLabel, row, 0, Qt::AlignTop);
        rows->addWidget(wrapped(items[row], parent), row, 1);
    }
    column->addLayout(rows);
}

}  // namespace

ConsentDialog::ConsentDialog(const i18n::Translator &texts, ConsentChoices initial, QWidget *parent, int tickMs)
    : QDialog(parent), texts_(texts)
{
    // Looks up each key through the translator; every key passed here is a Latin-1 literal.
    const auto t = [&](const char *key) { return texts.t(QString::fromLatin1(key)); };
    setObjectName(QStringLiteral("consentDialog"));
    setWindowTitle(t("consent.title"));
    setAccessibleName(t("consent.title"));
    setLayoutDirection(texts.layoutDirection());
    setModal(true);
    // The width follows the parent window, less 24, with a floor of 320. A 500-wide window gives
    // 476, a 300-wide one gives 320, and no parent gives 380 - 24 = 356.
    setFixedWidth(std::max(320, (parent ? parent->window()->width() : 380) - 24));

    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    auto *heading = new QVBoxLayout;
    QLabel *wordmark = bold(QStringLiteral("Orvik"), this);
    // A Latin word keeps to the side its script starts from unless told:
    // it goes to the interface's leading side, like the title under it.
    wordmark->setWordWrap(false);
    // AlignAbsolute stops Qt from mirroring the flag a second time, so the explicit right chosen
    // for right-to-left stays on the right.
    wordmark->setAlignment((texts.layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                           Qt::AlignAbsolute | Qt::AlignVCenter);
    wordmark->setObjectName(QStringLiteral("consentWordmark"));
    heading->addWidget(wordmark);
    QLabel *title = bold(t("consent.title"), this, 1.15);
    title->setObjectName(QStringLiteral("consentTitle"));
    heading->addWidget(title);
    top->addLayout(heading, 1);
    auto *close = new QPushButton(QStringLiteral("×"), this);
    close->setObjectName(QStringLiteral("closeConsent"));
    close->setAccessibleName(t("consent.close"));
    close->setToolTip(t("consent.close"));
    close->setFlat(true);
    // Every button here turns off auto-default, so while the countdown runs no button is the
    // default and Enter presses nothing; refreshPrimary makes the primary the default once the
    // countdown reaches zero.
    close->setAutoDefault(false);
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);

    column->addWidget(wrapped(t("consent.intro"), this));
    addItemList(column, t("consent.collects"),
                {t("consent.collects_modes"), t("consent.collects_opens"), t("consent.collects_stacks")},
                QStringLiteral("✓"), this);
    addItemList(
        column, t("consent.not_collected"),
        {t("consent.not_collected_audio"), t("consent.not_collected_transcripts"), t("consent.not_collected_personal")},
        QStringLiteral("✗"), this);

    // Adds one switch and its indented hint below it. The hint is also the switch's accessible
    // description, so screen readers hear it together with the label.
    const auto addSwitch = [&](const char *label, const char *hint, const char *objectName, bool on) {
        auto *box = new QCheckBox(t(label), this);
        box->setObjectName(QString::fromLatin1(objectName));
        box->setAccessibleName(t(label));
        box->setAccessibleDescription(t(hint));
        box->setChecked(on);
        column->addWidget(box);
        QLabel *hintLabel = wrapped(t(hint), this);
        hintLabel->setIndent(22);
        setStyleProperty(hintLabel, "subdued", true);
        column->addWidget(hintLabel);
        return box;
    };
    analytics_ = addSwitch("consent.analytics", "consent.analytics_hint", "consentAnalytics", initial.usageAnalytics);
    crashReports_ =
        addSwitch("consent.crash_reports", "consent.crash_reports_hint", "consentCrashReports", initial.crashReports);

    column->addWidget(wrapped(t("consent.change_later"), this));
    auto *policy = new QPushButton(t("consent.policy"), this);
    policy->setObjectName(QStringLiteral("consentPolicy"));
    policy->setAccessibleName(policy->text());
    policy->setProperty("link", true);
    policy->setCursor(Qt::PointingHandCursor);
    policy->setAutoDefault(false);
    column->addWidget(policy, 0, Qt::AlignLeading);

    auto *buttons = new QHBoxLayout;
    auto *decline = new QPushButton(t("consent.decline_all"), this);
    decline->setObjectName(QStringLiteral("consentDeclineAll"));
    decline->setAccessibleName(decline->text());
    decline->setAutoDefault(false);
    // The primary button gets its text and state from refreshPrimary, which is called once at the
    // end of the constructor.
    primary_ = new QPushButton(this);
    primary_->setObjectName(QStringLiteral("consentPrimary"));
    primary_->setAutoDefault(false);
    setStyleProperty(primary_, "primary", true);
    buttons->addWidget(decline);
    buttons->addStretch(1);
    buttons->addWidget(primary_);
    column->addLayout(buttons);

    countdown_.setInterval(tickMs);
    connect(&countdown_, &QTimer::timeout, this, &ConsentDialog::tick);
    connect(analytics_, &QCheckBox::toggled, this, &ConsentDialog::refreshPrimary);
    connect(crashReports_, &QCheckBox::toggled, this, &ConsentDialog::refreshPrimary);
    // The switches are read when the button is clicked, not when the dialog was built.
    connect(primary_, &QPushButton::clicked, this,
            [this] { answer(analytics_->isChecked(), crashReports_->isChecked()); });
    connect(decline, &QPushButton::clicked, this, [this] { answer(false, false); });
    // The close button goes through reject, so it emits dismissed exactly as Escape does.
    connect(close, &QPushButton::clicked, this, &ConsentDialog::reject);
    connect(policy, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(privacyPolicyUrl())); });
    // Sets the starting state before any tick: the countdown text with 3 in it, disabled and not
    // the default.
    refreshPrimary();
}

void ConsentDialog::showEvent(QShowEvent *event)
{
    fitHeightToWidth(this);
    QDialog::showEvent(event);
    // The countdown runs from the moment the dialog is first on screen.
    if (secondsLeft_ == kCountdownSeconds && !countdown_.isActive())
        countdown_.start();
}

// One countdown step. With the default 1000 ms it counts 3, 2, 1, 0 over three seconds. The clamp
// keeps a late extra tick from going below zero.
void ConsentDialog::tick()
{
    secondsLeft_ = std::max(0, secondsLeft_ - 1);
    if (secondsLeft_ == 0)
        countdown_.stop();
    // Runs before the focus change, because only the enabled button left by refreshPrimary can
    // take focus.
    refreshPrimary();
    if (secondsLeft_ == 0)
        primary_->setFocus(Qt::OtherFocusReason);
    Q_EMIT countdownTicked(secondsLeft_);
}

// Chooses between three texts. While seconds remain, "{n}" in the read-first template becomes the
// count. After that, the accept text shows if either switch is on, and the continue-without text
// shows if both are off.
void ConsentDialog::refreshPrimary()
{
    QString text;
    if (secondsLeft_ > 0)
        text = i18n::fillTemplate(texts_.t(QStringLiteral("consent.read_first")), QStringLiteral("{n}"),
                                  QString::number(secondsLeft_));
    else if (analytics_->isChecked() || crashReports_->isChecked())
        text = texts_.t(QStringLiteral("consent.accept_selected"));
    else
        text = texts_.t(QStringLiteral("consent.continue_without"));
    primary_->setText(text);
    // The accessible name follows the visible text, so screen readers also hear the countdown and
    // the current choice.
    primary_->setAccessibleName(text);
    primary_->setEnabled(secondsLeft_ == 0);
    primary_->setDefault(secondsLeft_ == 0);
}

void ConsentDialog::answer(bool usageAnalytics, bool crashReports)
{
    // A second click, or a click that arrives after a dismissal, is ignored, so listeners hear of
    // one answer at most.
    if (answered_)
        return;
    answered_ = true;
    // Emitted before accept(), so listeners hold the answer before the dialog closes.
    Q_EMIT decided(usageAnalytics, crashReports);
    accept();
}

void ConsentDialog::reject()
{
    // Escape, the close button and the window's own close all come here.
    if (!answered_) {
        answered_ = true;
        Q_EMIT dismissed();
    }
    QDialog::reject();
}

}  // namespace orvik::ui
