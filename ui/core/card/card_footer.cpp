/*
 * Builds the card's footer, which holds one checkable button per mode from dictationModes(), in an
 * exclusive QButtonGroup, next to a usage label, both placed by a FlowLayout. Each button stores
 * its mode string as a dynamic property. Clicks emit modeChosen with that mode, and modeButton and
 * setContent find buttons by reading the property back. The constructor gives the buttons no text,
 * so setContent must run before they read as anything.
 */
#include "ui/core/card/card_footer.h"

#include "ui/core/card/card_texts.h"
#include "ui/core/widgets/flow_layout.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvik::ui {

namespace {
// Dynamic property name under which each button keeps its mode string; modeButton and setContent
// both match on it.
const char kModeProperty[] = "dictationMode";
}

CardFooter::CardFooter(QWidget *parent) : QWidget(parent)
{
    modeChoice_ = new QWidget(this);
    modeChoice_->setObjectName(QStringLiteral("modeChoice"));
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    auto *choiceLayout = new QHBoxLayout(modeChoice_);
    choiceLayout->setContentsMargins(0, 0, 0, 0);
    choiceLayout->setSpacing(0);
    const QStringList modes = dictationModes();
    for (qsizetype i = 0; i < modes.size(); ++i) {
        auto *button = new QPushButton(modeChoice_);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty(kModeProperty, modes[i]);
        // A property a style sheet can select on. With three modes, index 0 is "first", 2 is
        // "last" and 1 is "middle"; a lone mode would get "first", because that test comes first.
        button->setProperty("segment", i == 0 ? "first" : i == modes.size() - 1 ? "last" : "middle");
        group_->addButton(button);
        choiceLayout->addWidget(button);
        modeButtons_.append(button);
        // The mode string is captured by value, so each button's lambda emits its own mode, not
        // the loop's last one.
        connect(button, &QPushButton::clicked, this, [this, mode = modes[i]] { Q_EMIT modeChosen(mode); });
    }
    usage_ = new QLabel(this);
    usage_->setObjectName(QStringLiteral("usageLabel"));

    // The usage label goes under the modes when both do not fit.
    auto *layout = new FlowLayout(this, 12, 8);
    layout->addWidget(modeChoice_);
    layout->addWidget(usage_, 0, Qt::AlignTrailing);
}

// Linear search over the buttons; returns nullptr for a mode no button carries.
QPushButton *CardFooter::modeButton(const QString &mode) const
{
    for (QPushButton *button : modeButtons_) {
        if (button->property(kModeProperty).toString() == mode)
            return button;
    }
    return nullptr;
}

void CardFooter::setContent(const QString &mode, bool locked, const QString &usageLabel, const i18n::Translator &texts)
{
    // An unknown mode marks none of the three.
    group_->setExclusive(false);
    for (QPushButton *button : modeButtons_) {
        const QString buttonMode = button->property(kModeProperty).toString();
        button->setText(modeLabel(buttonMode, texts));
        button->setChecked(buttonMode == mode);
        button->setEnabled(!locked);
    }
    // Exclusivity is off during the loop because an exclusive QButtonGroup will not uncheck its
    // checked button. Without that, no mode could be cleared. Turning it back on keeps user clicks
    // single-choice.
    group_->setExclusive(true);
    modeChoice_->setAccessibleName(
        texts.t(locked ? QStringLiteral("slip.aria.mode_locked") : QStringLiteral("slip.aria.mode")));
    // The tooltip mirrors the accessible name, so it also reports whether the modes are locked.
    modeChoice_->setToolTip(modeChoice_->accessibleName());
    usage_->setText(usageLabel);
    // An empty usage label is hidden rather than shown blank.
    usage_->setVisible(!usageLabel.isEmpty());
}

}  // namespace orvik::ui
