/*
 * Shows four rows for the global hotkey, tray, clipboard copy and direct paste, read from the
 * host's integration report. refresh rereads the report, and it runs on construction and on every
 * SettingsHost::changed. Each CapabilityRow derives its level, colour and description from the
 * capability_report functions. A row at ActionNeeded takes focus and answers a click or
 * Enter/Space through its activated callback, which the view wires to showInstructions.
 * showInstructions shows a platform-specific label that a single-shot timer hides after
 * kInstructionsMs. The refresh button only calls host_.refreshIntegrationReport().
 */
#include "ui/features/settings_screens/capability_view.h"

#include "ui/core/widgets/view_style.h"
#include "ui/features/settings_screens/capability_report.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvik::ui {

// One feature: a status dot, its name, its state and, unless it is ready,
// what the report says about it. A feature waiting on the user can be
// activated for instructions.
class CapabilityRow final : public QFrame {
public:
    CapabilityRow(QString nameKey, QWidget *parent) : QFrame(parent), nameKey_(std::move(nameKey))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(2);
        auto *line = new QHBoxLayout;
        dot_ = new QLabel(QStringLiteral("●"), this);
        name_ = new QLabel(this);
        level_ = new QLabel(this);
        line->addWidget(dot_);
        line->addWidget(name_, 1, Qt::AlignLeading);
        line->addWidget(level_);
        layout->addLayout(line);
        // The hint and description labels share one styling. display hides each one while its text
        // is empty.
        for (QLabel **label : {&hint_, &description_}) {
            *label = new QLabel(this);
            (*label)->setWordWrap(true);
            setStyleProperty(*label, "subdued", true);
            layout->addWidget(*label);
        }
    }

    void display(const CapabilityFeature &feature, const QString &hint, const i18n::Translator &texts)
    {
        const CapabilityLevel level = capabilityLevel(feature);
        const QString name = texts.t(nameKey_);
        name_->setText(name);
        level_->setText(capabilityLevelText(level, texts));
        // Indexed by the CapabilityLevel value, so the three entries must stay in the enum's order
        // Ready, ActionNeeded, Unavailable.
        static const QString colours[] = {QStringLiteral("#2E8B57"), QStringLiteral("#C98A10"),
                                          QStringLiteral("#9AA4AE")};
        dot_->setStyleSheet(QStringLiteral("color: %1;").arg(colours[static_cast<int>(level)]));
        // The hint may be a hotkey alone, which would otherwise take the
        // side of its own (Latin) letters: both lines keep the interface's.
        const Qt::Alignment side = texts.layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        // AlignAbsolute keeps left and right literal. The side therefore follows the translator's
        // direction, not the text's own characters.
        for (QLabel *label : {hint_, description_})
            label->setAlignment(side | Qt::AlignAbsolute | Qt::AlignVCenter);
        hint_->setText(hint);
        hint_->setVisible(!hint.isEmpty());
        const QString description = capabilityDescription(feature, texts);
        description_->setText(description);
        description_->setVisible(!description.isEmpty());
        // Only ActionNeeded, which comes from status "not_configured", makes the row interactive.
        // Focus policy and cursor follow, so other rows are skipped by Tab.
        actionable_ = level == CapabilityLevel::ActionNeeded;
        setFocusPolicy(actionable_ ? Qt::StrongFocus : Qt::NoFocus);
        setCursor(actionable_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // An actionable row is named by its action. Any other row reads as "name: level", e.g.
        // "Tray: Unavailable".
        setAccessibleName(actionable_ ? i18n::fillTemplate(texts.t(QStringLiteral("settings.capabilities.action_name")),
                                                           QStringLiteral("{name}"), name)
                                      : name + QStringLiteral(": ") + level_->text());
        setAccessibleDescription(description);
    }

    bool actionable() const { return actionable_; }
    std::function<void()> activated;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Fires only when the release lands inside the row, so pressing and dragging off cancels.
        // The event still reaches QFrame either way.
        if (actionable_ && rect().contains(event->position().toPoint()) && activated)
            activated();
        QFrame::mouseReleaseEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        // An activating key is consumed here; every other key goes on to QFrame.
        if (actionable_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && activated) {
            activated();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    QString nameKey_;
    QLabel *dot_;
    QLabel *name_;
    QLabel *level_;
    QLabel *hint_;
    QLabel *description_;
    bool actionable_ = false;
};

CapabilityView::CapabilityView(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("capabilityView"));
    const i18n::Translator &texts = host_.texts();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(texts.t(QStringLiteral("settings.capability.capability_status")), this);
    title->setObjectName(QStringLiteral("sectionHeading"));
    refreshButton_ = new QToolButton(this);
    refreshButton_->setText(QStringLiteral("↻"));
    refreshButton_->setAccessibleName(texts.t(QStringLiteral("settings.capabilities.refresh_name")));
    refreshButton_->setToolTip(texts.t(QStringLiteral("settings.capabilities.refresh_hint")));
    connect(refreshButton_, &QToolButton::clicked, this, [this] { host_.refreshIntegrationReport(); });
    header->addWidget(title, 1, Qt::AlignLeading);
    header->addWidget(refreshButton_);
    layout->addLayout(header);

    // This order fixes the rows_ indices used by refresh: 0 hotkey, 1 tray, 2 clipboard copy, 3
    // direct paste. Secure token storage gets no row.
    for (const char *key : {"settings.capabilities.global_hotkey", "settings.capabilities.tray",
                            "settings.capabilities.clipboard_copy", "settings.capabilities.direct_paste"}) {
        auto *row = new CapabilityRow(QString::fromLatin1(key), this);
        row->activated = [this] { showInstructions(); };
        rows_.append(row);
        layout->addWidget(row);
    }

    instructions_ = new QLabel(this);
    instructions_->setObjectName(QStringLiteral("capabilityInstructions"));
    instructions_->setWordWrap(true);
    instructions_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    instructions_->hide();
    layout->addWidget(instructions_);
    instructionsTimer_ = new QTimer(this);
    instructionsTimer_->setObjectName(QStringLiteral("capabilityInstructionsTimer"));
    instructionsTimer_->setSingleShot(true);
    instructionsTimer_->setInterval(kInstructionsMs);
    // showInstructions restarts this single-shot timer, so a repeated activation extends the
    // display by a full interval.
    connect(instructionsTimer_, &QTimer::timeout, instructions_, &QLabel::hide);

    connect(&host_, &SettingsHost::changed, this, &CapabilityView::refresh);
    refresh();
}

void CapabilityView::refresh()
{
    const i18n::Translator &texts = host_.texts();
    const DesktopIntegrationState state = readIntegrationState(host_.integrationReport());
    // Only the hotkey row carries a hint line: the configured hotkey from the report.
    rows_[0]->display(state.globalHotkey, state.configuredHotkey, texts);
    rows_[1]->display(state.tray, {}, texts);
    rows_[2]->display(state.clipboardCopy, {}, texts);
    rows_[3]->display(state.directPaste, {}, texts);
}

void CapabilityView::showInstructions()
{
    // The text is set anew on each activation, so it follows the current interface language.
    instructions_->setText(capabilityInstructions(currentHostPlatform(), host_.texts()));
    instructions_->show();
    instructionsTimer_->start();
}

}  // namespace orvik::ui
